/*
 * Replaces unusable format values at construction and supplies defaults for sources that neither
 * seek, stream nor answer control messages.
 */
#include "LSoundSourceBase.h"

#include <cerrno>
#include <ctime>

LSoundSourceBase::LSoundSourceBase(int rate, unsigned char channelCount, int ceiling)
    : sampleRate(rate), channels(channelCount), peakCeiling(ceiling)
{
    if (sampleRate <= 0) {
        sampleRate = kDefaultSampleRateHz;
        status = kSoundStatusBadFormat;
    }
    if (channels == 0) {
        channels = 1;
        status = kSoundStatusBadFormat;
    }
}

void LSoundSourceBase::Seek(int) {}

bool LSoundSourceBase::ControlMessage(int, long*)
{
    return false;
}

int LSoundSourceBase::AdjustRelativeOffset(int offset, int)
{
    return offset;
}

bool LSoundSourceBase::IsStreaming() const
{
    return false;
}

void LSoundSourceBase::WaitForStreamingData(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    // nanosleep accepts less than one second in the nanosecond field, hence the split: 1500 ms
    // become 1 s and 500000000 ns.
    timespec remaining{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    // A signal cuts the sleep short: sleep on for what is left. Any other failure
    // ends the wait.
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}
