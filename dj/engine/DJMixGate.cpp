/*
 * Reads give silence and only advance a frame counter until Attach accepts a source; from then on
 * reads, seeks and position go to that source.
 */
#include "DJMixGate.h"

#include <algorithm>
#include <cstring>

DJMixGate::DJMixGate(int rate, unsigned char count) : LSoundSourceBase(rate, count, kDefaultPeakCeiling) {}

void DJMixGate::Attach(const LSoundSource& source)
{
    if (source.Error() || source.GetSampleRate() != sampleRate || source.GetChannels() != channels)
        return;
    // The mix stands where its inputs stand; the caller seeks the whole chain.
    mix = source;
    attached = true;
}

void DJMixGate::Read(int* buffer, int frames)
{
    if (attached) {
        mix.Read(buffer, frames);
        return;
    }
    std::memset(buffer, 0, sizeof(int) * size_t(std::max(frames, 0)) * channels);
    // Added in long long, so a long silence stops at kEndlessFrame instead of overflowing int.
    position = int(std::min<long long>((long long)position + std::max(frames, 0), kEndlessFrame));
}

void DJMixGate::Seek(int frame)
{
    position = frame;
    if (attached)
        mix.Seek(frame);
}
