/*
 * Delivers silence; one channel means one value per frame.
 */
#include "LSoundSourceError.h"

#include <algorithm>

LSoundSourceError::LSoundSourceError(unsigned char errorStatus)
    : LSoundSourceBase(kErrorSourceRateHz, 1, kDefaultPeakCeiling)
{
    status = errorStatus;
}

void LSoundSourceError::Read(int* buffer, int frames)
{
    if (frames > 0)
        std::fill_n(buffer, frames, 0);
}
