#pragma once

#include "LSoundProcessBase.h"

#include <cstdint>
#include <memory>

// One-pole high-pass in Q8: per channel y = x - (A/256) amount/100, A += y k.
class LSRCHighPass : public LSoundProcessBase {
public:
    static constexpr int kMaxPrerollFrames = 512;

    LSRCHighPass(LSoundSource& upstream, int cutoffHz, int amountPercent);

    // Feeder thread: in place, no allocation.
    void Read(int* buffer, int frames) override;
    // Warms the filter up on the 512 frames (at most) before the new position;
    // no allocation.
    void Seek(int frame) override;

    int GetCoefficient() const { return k; }

private:
    int k;  // in 1/256
    int amount;
    // The low-frequency estimate x 256; 64-bit so that loud input never overflows.
    std::unique_ptr<std::int64_t[]> accumulators;
    std::unique_ptr<int[]> prerollScratch;  // kMaxPrerollFrames x channels
};
