#pragma once

#include "LSoundProcessBase.h"

// Multiplies every sample by a gain in 1/512 (512 is unity).
class LSRCGain : public LSoundProcessBase {
public:
    // ceiling: the peak ceiling the stage reports.
    LSRCGain(LSoundSource& upstream, int gain512, int ceiling);

    // Feeder thread: in place, no allocation.
    void Read(int* buffer, int frames) override;

    int GetGain512() const { return gain512; }

private:
    int gain512;
};
