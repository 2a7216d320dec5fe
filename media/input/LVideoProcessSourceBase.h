#pragma once
// A source that wraps exactly one other source and transforms what it
// delivers. Its own error code comes first, then the inner source's; seeking,
// the end test and capture are the inner source's; the position follows the
// inner source's after every read, successful or not.

#include "LVideoSource.h"

class LVideoProcessSourceBase : public LVideoSourceBase {
public:
    bool Error() const override;
    int GetErrorCode() const override;
    // Pass-through: the inner frame as it is, true only when it is valid.
    bool ReadFrame(LProcessInterface& job, LVideoFrame& frame, unsigned timeout) override;
    bool Seek(int milliseconds) override;
    bool IsEnd() override;
    bool StartCapture(const LSyncClockBase& clock) override;
    bool StopCapture() override;
    bool ControlMessage(int id, long* value) override;

    const LVideoSource& GetInner() const { return mInner; }

protected:
    // Copies the inner source's format (frame rate and aspect included) and
    // length.
    explicit LVideoProcessSourceBase(const LVideoSource& inner);

    // A fresh read of the inner source into `local` (not asked when it is in
    // error); the position follows it. True when a valid frame came.
    bool ReadInnerFrame(LProcessInterface& job, LVideoFrame& local, unsigned timeout);
    // The same, and the frame has the code and size the inner source
    // announced (what a kernel set up for that format may read).
    bool ReadInnerFrameOfItsFormat(LProcessInterface& job, LVideoFrame& local, unsigned timeout);
    // Gives the caller's frame the own format with one contiguous store
    // (a heap store it holds is reused when the size suits) and the local
    // frame's time stamp. False, with code 9 and the fresh format from then
    // on, when the frame is not valid afterwards.
    bool PrepareOutputFrame(LVideoFrame& frame, const LVideoFrame& local);

    LVideoSource mInner;
};
