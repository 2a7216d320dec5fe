#include "LVideoMinimumFpsSource.h"

#include <utility>

LVideoMinimumFpsSource::LVideoMinimumFpsSource(const LVideoSource& inner, int32_t largestGapMs)
    : LVideoProcessSourceBase(inner), iLargestGap(largestGapMs)
{
    if (mFormat.frameRate <= kLowestOutputRate)
        mFormat.frameRate = kLowestOutputRate;
}

bool LVideoMinimumFpsSource::ReadFrame(LProcessInterface& job, LVideoFrame& frame, unsigned timeout)
{
    if (!mLookahead.present) {
        mLookahead.present = ReadInnerFrame(job, mLookahead.frame, timeout);
        if (!mLookahead.present && IsEnd())
            return false;
    }

    const bool gap = mLookahead.present && iLastTime + iLargestGap < mLookahead.frame.timeMs;
    const bool endRepeat = !mLookahead.present && InnerFinished() && iRepeatCount < iRepeatAllowance;
    if (mLast.present && !bLastLent && (gap || endRepeat)) {
        iLastTime += iLargestGap;
        if (!LVideoFrameCopy(frame, mLast.frame))
            return false;
        frame.timeMs = iLastTime;
        ++iRepeatCount;
        iPosition = frame.timeMs;
        return true;
    }

    if (!mLookahead.present)
        return false;
    // The lookahead's store becomes the last frame's, and the old last
    // frame's store takes the next inner read.
    std::swap(mLast.frame, mLookahead.frame);
    mLast.present = true;
    bLastLent = false;
    mLookahead.Empty();
    iLastTime = mLast.frame.timeMs;
    iRepeatAllowance = iRepeatCount;
    iRepeatCount = 0;
    iPosition = iLastTime;

    // With the next frame read now, a last frame that it follows within the
    // gap is never shown again: its pixels go to the caller without a copy.
    if (!InnerFinished())
        mLookahead.present = ReadInnerFrame(job, mLookahead.frame, timeout);
    const bool repeatsFollow = !mLookahead.present || iLastTime + iLargestGap < mLookahead.frame.timeMs;
    bool delivered;
    if (repeatsFollow) {
        delivered = LVideoFrameCopy(frame, mLast.frame);
    } else {
        std::swap(frame, mLast.frame);
        bLastLent = true;
        delivered = frame.IsValid();
    }
    iPosition = iLastTime;
    return delivered;
}

bool LVideoMinimumFpsSource::IsEnd()
{
    if (!InnerFinished())
        return false;
    if (mLookahead.present)
        return false;
    return iRepeatCount >= iRepeatAllowance || !mLast.present || (iLength > 0 && iLastTime >= iLength);
}

bool LVideoMinimumFpsSource::Seek(int milliseconds)
{
    mLookahead.Empty();
    mLast.Empty();
    bLastLent = false;
    return !mInner->Error() && mInner->Seek(milliseconds);
}
