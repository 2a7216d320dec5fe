#pragma once
// Guarantees a minimum frame rate: while the next frame is more than the
// largest gap away, the last frame is delivered again every gap; after the
// inner source ends the last frame is repeated as often as the frame before
// it was (never beyond the length).

#include "LVideoFrameCopy.h"
#include "LVideoProcessSourceBase.h"

class LVideoMinimumFpsSource : public LVideoProcessSourceBase {
public:
    static constexpr int32_t kDefaultLargestGapMs = 100;
    static constexpr double kLowestOutputRate = 10.0;

    explicit LVideoMinimumFpsSource(const LVideoSource& inner, int32_t largestGapMs = kDefaultLargestGapMs);
    ~LVideoMinimumFpsSource() override = default;

    bool ReadFrame(LProcessInterface& job, LVideoFrame& frame, unsigned timeout) override;
    bool Seek(int milliseconds) override;
    bool IsEnd() override;

private:
    bool InnerFinished() const { return mInner->Error() || mInner->IsEnd(); }

    int32_t iLargestGap;
    uint32_t iRepeatAllowance = 0; // repeats that preceded the last frame passed on
    uint32_t iRepeatCount = 0;     // repeats of the last frame since it was passed on
    LVideoHeldFrame mLast;
    int32_t iLastTime = 0; // of the last frame, also while its pixels are lent
    // The last frame's pixels went to the caller: the frame read after it
    // follows within the gap, so it is never repeated.
    bool bLastLent = false;
    LVideoHeldFrame mLookahead;
};
