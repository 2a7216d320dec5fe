#pragma once

#include "LSoundProcessBase.h"

#include <cstdint>

// Multiplies every frame by 1 + depth x sin(2 pi frequency t), t counted in frames
// from the stage's first read; seeks do not restart the swing.
class LSRCTremolo : public LSoundProcessBase {
public:
    LSRCTremolo(LSoundSource& upstream, double frequencyHz, unsigned short depthPercent);

    // Feeder thread: in place, no allocation.
    void Read(int* buffer, int frames) override;

    std::uint64_t GetFrameCounter() const { return counter; }

private:
    double step;         // cycles per frame
    double depthFactor;
    std::uint64_t counter = 0;  // 64-bit: a whole set never wraps it
};
