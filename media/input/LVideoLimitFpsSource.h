#pragma once
// Caps the frame rate: at most one frame per slot of the limit's period
// passes; a frame that falls between slots is held back and, when the next
// frame lies beyond the next slot, delivered re-stamped to that slot. Frames
// move between the held, pending and caller's frames by swapping, so no
// pixels are copied.

#include "LVideoFrameCopy.h"
#include "LVideoProcessSourceBase.h"

class LVideoLimitFpsSource : public LVideoProcessSourceBase {
public:
    // A limit that counts as zero gives slots of a 30 fps period that all lie
    // at 0.
    LVideoLimitFpsSource(const LVideoSource& inner, double limit);
    ~LVideoLimitFpsSource() override = default;

    bool ReadFrame(LProcessInterface& job, LVideoFrame& frame, unsigned timeout) override;
    bool Seek(int milliseconds) override;
    // Not while a frame read ahead still waits to be delivered.
    bool IsEnd() override;

private:
    int32_t Slot(int32_t index) const;

    int32_t iNextSlot = 0;
    LVideoHeldFrame mHeld;
    LVideoHeldFrame mPending;
    double fPeriod = 0;
    bool bZeroLimit = false;
};

// Whether a rate is zero for the frame-rate sources.
bool LVideoRateIsZero(double rate);
