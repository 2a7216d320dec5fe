#include "LFixedFramerateSource.h"

#include "LVideoLimitFpsSource.h"

#include <algorithm>
#include <cmath>
#include <utility>

LFixedFramerateSource::LFixedFramerateSource(const LVideoSource& inner, double rate)
    : LVideoProcessSourceBase(inner), fRate(rate)
{
    fPeriod = LVideoRateIsZero(rate) ? 0.0 : 1000.0 / rate;
    fInnerRate = std::max(0.1, inner->GetFormat().frameRate);
    mFormat.frameRate = rate;
}

bool LFixedFramerateSource::CopyFrame(LVideoFrame& target, const LVideoFrame& source, int32_t time)
{
    const bool copied = LVideoFrameCopy(target, source);
    target.timeMs = time;
    return copied;
}

bool LFixedFramerateSource::ReadFrameInt(LProcessInterface& job, LVideoHeldFrame& current, LVideoHeldFrame& held,
                                         unsigned timeout, bool& ended)
{
    if (ended)
        return false;
    if (held.present && current.present) {
        // The held frame's time is never read, so the current frame moves in
        // whole; its old store takes the next read.
        std::swap(held.frame, current.frame);
        bHeldLent = false;
    }
    current.present = ReadInnerFrame(job, current.frame, timeout);
    if (current.present) {
        if (!held.present)
            held.Take(current.frame);
        return true;
    }
    ended = mInner->Error() || mInner->IsEnd();
    return false;
}

bool LFixedFramerateSource::DeliverHeld(LVideoFrame& frame, bool keepHeld)
{
    if (bHeldLent)
        return false; // never reached: a lent frame is replaced before it is shown again
    if (keepHeld)
        return CopyFrame(frame, mHeld.frame, iGridPosition);
    std::swap(frame, mHeld.frame);
    frame.timeMs = iGridPosition;
    bHeldLent = true;
    return frame.IsValid();
}

bool LFixedFramerateSource::ReadFrame(LProcessInterface& job, LVideoFrame& frame, unsigned timeout)
{
    // Inner reads move the position; the caller sees the grid time.
    const bool read = ReadGridFrame(job, frame, timeout);
    iPosition = iGridPosition;
    return read;
}

bool LFixedFramerateSource::ReadGridFrame(LProcessInterface& job, LVideoFrame& frame, unsigned timeout)
{
    if (bEnded)
        return false;
    if (iLength != 0 && iLength < iGridPosition) {
        bEnded = true;
        return false;
    }
    const int32_t index = iNextIndex++;
    const int32_t previous = iGridPosition;
    iGridPosition = int32_t(double(index) * fPeriod + 0.5);

    if (bRepeatMode) {
        // The inner source gave one picture and ended; without a length the
        // stream would never end, so it ends after a fixed span.
        if (iLength == 0 && iGridPosition >= kRepeatCapMs) {
            iGridPosition = previous;
            bEnded = true;
            return false;
        }
        if (!mHeld.present || bHeldLent) {
            bHeldLent = false;
            if (!mInner->Error())
                mInner->Seek(0);
            mHeld.present = ReadInnerFrame(job, mHeld.frame, timeout);
            if (!mHeld.present)
                return false;
        }
        return CopyFrame(frame, mHeld.frame, iGridPosition);
    }

    // A read that failed without the inner source ending is retried by the
    // caller; the retry fills the same slot, so the grid keeps no hole.
    auto retryLater = [&] {
        iNextIndex = index;
        iGridPosition = previous;
        return false;
    };
    if (!bPrimed) {
        if (!ReadFrameInt(job, mCurrent, mHeld, timeout, bEnded))
            return bEnded ? false : retryLater();
        bPrimed = true;
    }

    const int32_t slot = int32_t(std::ceil(double(index) * fPeriod));
    while (!mCurrent.present || slot >= mCurrent.frame.timeMs) {
        bool innerEnded = false;
        if (ReadFrameInt(job, mCurrent, mHeld, timeout, innerEnded))
            continue;
        if (!innerEnded)
            return retryLater();
        if (bOutputGiven)
            bPrimed = false;
        else
            bRepeatMode = true;
        break;
    }
    if (!mHeld.present)
        return false;
    bOutputGiven = true;
    // The held frame is shown again only when the current frame lies beyond
    // the next slot (or none follows); otherwise the next read replaces it
    // and its pixels can go to the caller without a copy.
    const int32_t nextSlot = int32_t(std::ceil(double(index + 1) * fPeriod));
    const bool heldReplacedNext = bPrimed && !bRepeatMode && mCurrent.present && nextSlot >= mCurrent.frame.timeMs;
    return DeliverHeld(frame, !heldReplacedNext);
}

bool LFixedFramerateSource::Seek(int milliseconds)
{
    const int32_t index = fPeriod > 0 ? int32_t(double(milliseconds) / fPeriod) : 0;
    iNextIndex = index < 1 ? 0 : index;
    if (mInner->Error())
        return false;
    const int32_t backOff = int32_t((1.0 / fInnerRate) * fRate * 1.5) + 1;
    const int32_t target = iNextIndex - backOff > 0 ? int32_t(double(iNextIndex - backOff) * fPeriod) : 0;
    if (!mInner->Seek(target))
        return false;
    iPosition = iGridPosition = milliseconds;
    mCurrent.Empty();
    mHeld.Empty();
    bHeldLent = false;
    bPrimed = false;
    bEnded = false;
    return true;
}

bool LFixedFramerateSource::IsEnd()
{
    return bEnded || Error();
}
