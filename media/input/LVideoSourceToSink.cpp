#include "LVideoSourceToSink.h"

LVideoSourceToSink::LVideoSourceToSink() : LThread("video pump"), pNotifyTarget(this) { }

LVideoSourceToSink::~LVideoSourceToSink()
{
    // The thread reads members of this object, so it ends before they go.
    StopThreadAndWait();
    mSource = LVideoSource();
    mSink.Close();
    ThreadQueuedNotifyDestroy();
}

void LVideoSourceToSink::SetNotify(LVideoNotify* target, int id)
{
    pNotifyTarget = target ? target : this;
    iNotifyId = id;
}

bool LVideoSourceToSink::SetSource(const LVideoSource& source)
{
    if (IsRunning())
        return false;
    mSource = source;
    return true;
}

bool LVideoSourceToSink::SetSink(const LVideoSink& sink)
{
    if (IsRunning())
        return false;
    mSink = sink;
    return true;
}

// A flag that was pending already has its delivery queued, and that
// delivery reads the newest position: only a flag that was clear posts, so a
// main thread that falls behind is not flooded with notifications.
void LVideoSourceToSink::Raise(std::atomic<bool>& pending)
{
    if (!pending.exchange(true))
        PostQueueNotify();
}

void LVideoSourceToSink::PostPosition(int positionMs)
{
    iPositionMs.store(positionMs);
    Raise(bPositionPending);
}

void LVideoSourceToSink::ThreadFunction()
{
    PostPosition(mSource->GetPosition());
    LVideoFrame frame;
    for (;;) {
        if (IsToStop())
            break;
        const bool inError = mSource->Error();
        const bool usable = !inError && mSource->ReadFrame(*this, frame, kVideoReadTimeoutMs) && frame.IsValid();
        if (usable) {
            PostPosition(frame.timeMs);
            if (!mSink->WriteFrame(frame)) {
                Raise(bSinkErrorPending);
                break;
            }
        } else {
            if (IsToStop())
                break;
            // A source in error, or one that gave nothing without ending, lost
            // its input; a read that found the end of the stream did not.
            if (mSource->Error() || !mSource->IsEnd())
                Raise(bUnpluggedPending);
        }
        if (mSource->Error() || mSource->IsEnd()) {
            Raise(bEndPending);
            break;
        }
    }
    frame.Reset();
}

void LVideoSourceToSink::EvNotify()
{
    if (bUnpluggedPending.exchange(false)) {
        pNotifyTarget->vpntfSourceUnplugged(iNotifyId);
        return;
    }
    if (bSinkErrorPending.exchange(false)) {
        pNotifyTarget->vpntfSinkError(iNotifyId);
        return;
    }
    if (bPositionPending.exchange(false))
        pNotifyTarget->vpntfTime(iPositionMs.load(), iNotifyId);
    if (bEndPending.exchange(false))
        pNotifyTarget->vpntfEndOfStream(iNotifyId);
}
