#pragma once
// A source over interleaved samples held in memory (graph scale): for work
// that reads one stretch of a track many times and should decode it once.

#include "LSoundSourceBase.h"

#include <vector>

class LMemorySource : public LSoundSourceBase {
public:
    LMemorySource(std::vector<int> data, int rate, unsigned char channels, int ceiling = kPeakCeiling16Bit);

    // Zeros before frame 0 and past the end; no allocation.
    void Read(int* buffer, int frames) override;
    int GetPositionSample() const override { return position; }
    int GetEndSample() const override { return int(samples.size() / channels); }
    void Seek(int frame) override { position = frame; }

private:
    std::vector<int> samples;
    int position = 0;
};
