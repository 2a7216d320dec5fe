#pragma once
// Exactly one frame per period of a fixed rate, stamped on the period grid:
// each output shows the newest inner frame that is not later than its slot,
// so inner frames are repeated or dropped as needed. An inner source that
// ends before anything was output has its frame shown at every grid time, up
// to the length, or for kRepeatCapMs when the length is unknown.

#include "LVideoFrameCopy.h"
#include "LVideoProcessSourceBase.h"

class LFixedFramerateSource : public LVideoProcessSourceBase {
public:
    static constexpr int32_t kRepeatCapMs = 10000;

    LFixedFramerateSource(const LVideoSource& inner, double rate);
    ~LFixedFramerateSource() override = default;

    bool ReadFrame(LProcessInterface& job, LVideoFrame& frame, unsigned timeout) override;
    bool Seek(int milliseconds) override;
    bool IsEnd() override;

    // One step of reading: the held frame takes the current one, and the
    // current one the next inner frame. False at the end (`ended` then says
    // whether the inner source is finished) or when no frame came.
    bool ReadFrameInt(LProcessInterface& job, LVideoHeldFrame& current, LVideoHeldFrame& held, unsigned timeout,
                      bool& ended);
    // `source` into `target` with the time `time`.
    static bool CopyFrame(LVideoFrame& target, const LVideoFrame& source, int32_t time);

private:
    bool ReadGridFrame(LProcessInterface& job, LVideoFrame& frame, unsigned timeout);
    bool DeliverHeld(LVideoFrame& frame, bool keepHeld);

    int32_t iGridPosition = 0; // the time of the frame output last

    int32_t iNextIndex = 0;
    LVideoHeldFrame mCurrent; // newest inner frame
    LVideoHeldFrame mHeld;    // the frame before it: the one output
    // The held frame's pixels were handed to the caller because the next
    // read replaces it anyway; it still counts as present.
    bool bHeldLent = false;
    bool bEnded = false;
    bool bPrimed = false;
    double fPeriod = 0;
    double fInnerRate = 0.1;
    double fRate = 0;
    bool bRepeatMode = false;
    bool bOutputGiven = false;
};
