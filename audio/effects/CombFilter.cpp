/*
 * Allocates or zeroes the comb's ring, recording size 0 when no memory was obtained.
 */
#include "CombFilter.h"

#include "LEffectOscillator.h"

bool CombFilter::Init(int size)
{
    buffer = LNewClearedLine<float>(size);
    bufferSize = buffer ? size : 0;
    index = 0;
    return buffer != nullptr;
}

void CombFilter::ClearBuffer()
{
    if (buffer)
        std::fill_n(buffer.get(), bufferSize, 0.0f);
    index = 0;
}
