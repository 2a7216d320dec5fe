#pragma once

#include "LSoundProcessBase.h"

// Varispeed: reads a resampled copy of a sound at the sound's own rate, so speed and
// pitch change together. It declares the rate, channels and ceiling of the sound it
// was built on; its upstream is the rate converter. Positions and the end are the
// converter's.
class LSRCPitchSpeed : public LSoundProcessBase {
public:
    // source: the sound; converted: the converter over it (or the sound itself).
    LSRCPitchSpeed(LSoundSource& source, LSoundSource& converted);

    // Feeder thread: no allocation.
    void Read(int* buffer, int frames) override { upstream.Read(buffer, frames); }
};
