/*
 * Forwards a source's calls to the one it wraps and gives derived sources helpers for reading from
 * it and preparing their output. Format and length are copied once at construction, while errors
 * and the end are asked of the inner source on each call. Reads go through ReadInnerFrame, which
 * also updates the position.
 */
#include "LVideoProcessSourceBase.h"

LVideoProcessSourceBase::LVideoProcessSourceBase(const LVideoSource& inner) : mInner(inner)
{
    mFormat = inner->GetFormat();
    iLength = inner->GetLength();
}

bool LVideoProcessSourceBase::Error() const
{
    return iErrorCode != kVideoErrorNone || mInner->Error();
}

int LVideoProcessSourceBase::GetErrorCode() const
{
    return iErrorCode != kVideoErrorNone ? iErrorCode : mInner->GetErrorCode();
}

bool LVideoProcessSourceBase::ReadInnerFrame(LProcessInterface& job, LVideoFrame& local, unsigned timeout)
{
    bool read = false;
    if (!mInner->Error())
        read = mInner->ReadFrame(job, local, timeout) && local.IsValid();
    iPosition = mInner->GetPosition();
    return read;
}

bool LVideoProcessSourceBase::ReadInnerFrameOfItsFormat(LProcessInterface& job, LVideoFrame& local,
                                                        unsigned timeout)
{
    if (!ReadInnerFrame(job, local, timeout))
        return false;
    const LVideoFormat& inner = mInner->GetFormat();
    // Compared with the inner format as it stands after the read, not with the copy taken at
    // construction.
    return local.image.GetCode() == inner.GetCode() && local.image.GetWidth() == inner.GetWidth() &&
        local.image.GetHeight() == inner.GetHeight();
}

bool LVideoProcessSourceBase::ReadFrame(LProcessInterface& job, LVideoFrame& frame, unsigned timeout)
{
    return ReadInnerFrame(job, frame, timeout);
}

bool LVideoProcessSourceBase::PrepareOutputFrame(LVideoFrame& frame, const LVideoFrame& local)
{
    const LImageFormat& own = mFormat.image;
    // Sets up store, orientation and time only; the pixels are left for the caller to fill.
    frame.image.Create(own.code, own.width, own.height);
    frame.image.SetBottomUp(own.bottomUp);
    frame.timeMs = local.timeMs;
    if (frame.IsValid())
        return true;
    SetAllocationFailed();
    return false;
}

bool LVideoProcessSourceBase::Seek(int milliseconds)
{
    return !mInner->Error() && mInner->Seek(milliseconds);
}

bool LVideoProcessSourceBase::IsEnd()
{
    return mInner->Error() || mInner->IsEnd();
}

bool LVideoProcessSourceBase::StartCapture(const LSyncClockBase& clock)
{
    return !mInner->Error() && mInner->StartCapture(clock);
}

bool LVideoProcessSourceBase::StopCapture()
{
    return !mInner->Error() && mInner->StopCapture();
}

bool LVideoProcessSourceBase::ControlMessage(int id, long* value)
{
    // Passed on even while the inner source is in error, unlike seeking and capture.
    return mInner->ControlMessage(id, value);
}
