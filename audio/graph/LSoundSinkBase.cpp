/*
 * Corrects the channel count at construction and supplies a Seek without effect.
 */
#include "LSoundSinkBase.h"

LSoundSinkBase::LSoundSinkBase(int rate, unsigned char channelCount)
    : sampleRate(rate), channels(channelCount)
{
    if (channels == 0) {
        channels = 1;
        errorFlags |= kSinkErrorBit;
    }
}

void LSoundSinkBase::Seek(int) {}
