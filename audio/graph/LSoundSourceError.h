#pragma once

#include "LSoundSourceBase.h"

// The node behind a failed or closed source handle: always mono, delivers silence,
// position and end 0.
class LSoundSourceError : public LSoundSourceBase {
public:
    explicit LSoundSourceError(unsigned char errorStatus);

    // Runs on the feeder thread: writes zeros only.
    void Read(int* buffer, int frames) override;
    int GetPositionSample() const override { return 0; }
    int GetEndSample() const override { return 0; }
};
