#pragma once
// A source over samples held in memory, for the DJ engine tests.

#include "LSoundSourceBase.h"

#include <vector>

// Interleaved samples held in memory, graph scale.
class MemorySource : public LSoundSourceBase {
public:
    MemorySource(std::vector<int> data, int rate, unsigned char channelCount)
        : LSoundSourceBase(rate, channelCount, kPeakCeiling16Bit), samples(std::move(data))
    {
    }
    void Read(int* out, int frames) override
    {
        for (int f = 0; f < frames; ++f, ++position)
            for (int c = 0; c < channels; ++c) {
                const long long at = (long long)position * channels + c;
                *out++ = position >= 0 && at < (long long)samples.size() ? samples[size_t(at)] : 0;
            }
    }
    int GetPositionSample() const override { return position; }
    int GetEndSample() const override { return int(samples.size() / channels); }
    void Seek(int frame) override { position = frame; }

private:
    std::vector<int> samples;
    int position = 0;
};
