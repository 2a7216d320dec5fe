/*
 * Writes zeros for any number of frames asked for; the given length is only reported as the end
 * and does not stop Read.
 */
#include "LSilenceSourceBase.h"

#include <algorithm>

LSilenceSourceBase::LSilenceSourceBase(int rate, unsigned char channelCount, int lengthFrames)
    : LSoundSourceBase(rate, channelCount, kDefaultPeakCeiling), end(lengthFrames)
{
}

void LSilenceSourceBase::Read(int* buffer, int frames)
{
    if (frames <= 0)
        return;
    std::fill_n(buffer, static_cast<long>(frames) * channels, 0);
    position += frames;
}
