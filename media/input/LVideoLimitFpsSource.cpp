#include "LVideoLimitFpsSource.h"

#include <cmath>
#include <limits>
#include <utility>

bool LVideoRateIsZero(double rate)
{
    return std::fabs(rate) <= std::numeric_limits<double>::epsilon();
}

LVideoLimitFpsSource::LVideoLimitFpsSource(const LVideoSource& inner, double limit) : LVideoProcessSourceBase(inner)
{
    bZeroLimit = LVideoRateIsZero(limit);
    fPeriod = 1000.0 / (bZeroLimit ? 30.0 : limit);
    mFormat.frameRate = limit;
}

// A frame slot that has never held a picture gets a store of the size in
// use, so that the frame it trades with does not come back empty.
static void GiveStoreLike(LVideoFrame& slot, const LVideoFrame& frame)
{
    if (!slot.IsValid())
        slot.image.Create(frame.image.GetCode(), frame.image.GetWidth(), frame.image.GetHeight());
}

int32_t LVideoLimitFpsSource::Slot(int32_t index) const
{
    return bZeroLimit ? 0 : int32_t(double(index) * fPeriod + 0.5);
}

bool LVideoLimitFpsSource::ReadFrame(LProcessInterface& job, LVideoFrame& frame, unsigned timeout)
{
    for (;;) {
        if (mPending.present) {
            std::swap(frame, mPending.frame);
            mPending.Empty();
        } else if (!ReadInnerFrame(job, frame, timeout)) {
            return false;
        }
        const int32_t time = frame.timeMs;
        const int32_t nearest = int32_t(double(time) / fPeriod + 0.5);
        int32_t slot = Slot(nearest);
        if (time > slot)
            slot = Slot(nearest + 1);

        if (nearest <= iNextSlot && slot > time) {
            // Between slots: keep it for the slot it may have to fill. The
            // frames trade stores, so each slot gets one the first time.
            GiveStoreLike(mHeld.frame, frame);
            std::swap(mHeld.frame, frame);
            mHeld.present = true;
            continue;
        }
        if (iNextSlot >= nearest) {
            iNextSlot = nearest + 1;
        } else if (mHeld.present) {
            // The held frame fills the next slot; this one is evaluated again
            // on the next call.
            mHeld.frame.timeMs = Slot(iNextSlot);
            GiveStoreLike(mPending.frame, frame);
            std::swap(mPending.frame, frame);
            mPending.present = true;
            std::swap(frame, mHeld.frame);
            ++iNextSlot;
        } else {
            iNextSlot = nearest + 1;
        }
        mHeld.Empty();
        iPosition = frame.timeMs;
        return true;
    }
}

bool LVideoLimitFpsSource::Seek(int milliseconds)
{
    mPending.Empty();
    mHeld.Empty();
    if (mInner->Error() || !mInner->Seek(milliseconds))
        return false;
    iNextSlot = int32_t(double(milliseconds) / fPeriod + 0.5);
    return true;
}

bool LVideoLimitFpsSource::IsEnd()
{
    return !mPending.present && LVideoProcessSourceBase::IsEnd();
}
