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

    const bool gap = mLookahead.present && mLast.frame.timeMs + iLargestGap < mLookahead.frame.timeMs;
    const bool endRepeat = !mLookahead.present && InnerFinished() && iRepeatCount < iRepeatAllowance;
    if (mLast.present && (gap || endRepeat)) {
        mLast.frame.timeMs += iLargestGap;
        if (!LVideoFrameCopy(frame, mLast.frame))
            return false;
        ++iRepeatCount;
        iPosition = frame.timeMs;
        return true;
    }

    if (!mLookahead.present)
        return false;
    // The lookahead's store becomes the last frame's, and the old last
    // frame's store waits for the next inner read.
    std::swap(mLast.frame, mLookahead.frame);
    mLast.present = true;
    mLookahead.Empty();
    if (!LVideoFrameCopy(frame, mLast.frame))
        return false;
    iRepeatAllowance = iRepeatCount;
    iRepeatCount = 0;
    iPosition = frame.timeMs;
    return true;
}

bool LVideoMinimumFpsSource::IsEnd()
{
    if (!InnerFinished())
        return false;
    if (mLookahead.present)
        return false;
    return iRepeatCount >= iRepeatAllowance || !mLast.present || (iLength > 0 && mLast.frame.timeMs >= iLength);
}

bool LVideoMinimumFpsSource::Seek(int milliseconds)
{
    mLookahead.Empty();
    mLast.Empty();
    return !mInner->Error() && mInner->Seek(milliseconds);
}
