/*
 * Replaces or silences the ring, resetting the index each time so the next access starts inside
 * the buffer.
 */
#include "LFloatDelayLine.h"

#include "LEffectOscillator.h"

bool LFloatDelayLine::Init(int size)
{
    buffer = LNewClearedLine<float>(size);
    bufferSize = buffer ? size : 0;
    index = 0;
    return buffer != nullptr;
}

void LFloatDelayLine::ClearBuffer()
{
    if (buffer)
        std::fill_n(buffer.get(), bufferSize, 0.0f);
    index = 0;
}
