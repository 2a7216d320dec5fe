#pragma once

#include "LSoundProcessBase.h"

#include <cstdint>
#include <memory>

// One-pole low-pass in Q8: per channel s += (x - s/256) k, output s/256.
class LSRCLowPass : public LSoundProcessBase {
public:
    LSRCLowPass(LSoundSource& upstream, int cutoffHz);

    // Feeder thread: in place, no allocation.
    void Read(int* buffer, int frames) override;
    // The state starts again from silence.
    void Seek(int frame) override;

    int GetCoefficient() const { return k; }

private:
    int k;  // in 1/256
    // The last output with 8 fractional bits; 64-bit so that loud input never
    // overflows it.
    std::unique_ptr<std::int64_t[]> state;
};
