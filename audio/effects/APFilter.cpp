/*
 * Allocates or silences the all-pass line; size and index are reset with the buffer, so they
 * always match it.
 */
#include "APFilter.h"

#include "LEffectOscillator.h"

bool APFilter::Init(int size, float feedbackValue)
{
    feedback = feedbackValue;
    buffer = LNewClearedLine<float>(size);
    bufferSize = buffer ? size : 0;
    index = 0;
    return buffer != nullptr;
}

void APFilter::ClearBuffer()
{
    if (buffer)
        std::fill_n(buffer.get(), bufferSize, 0.0f);
    index = 0;
}
