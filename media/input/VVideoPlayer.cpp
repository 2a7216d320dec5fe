#include "VVideoPlayer.h"

#include "LVideoRenderOpenGLControlHandler.h"

VVideoPlayer::VVideoPlayer() : pClock(&LVideoClock::Monotonic()) { }

VVideoPlayer::~VVideoPlayer()
{
    // The thread polls the hold signal: it ends before the signal goes.
    StopThreadAndWait();
}

void VVideoPlayer::SetSource(const LVideoSource& source, int endMs)
{
    if (!mSource.Holds(source.Get()))
        LVideoSourceToSink::SetSource(source);
    iReferencePosition.store(0);
    iEndPosition.store(endMs);
}

void VVideoPlayer::OpenSink(LVideoRenderOpenGLControlHandler& handler, LWindow& window, int controlId,
                            const LVideoFormat& format)
{
    if (!mSink.Error())
        LVideoSourceToSink::SetSink(LVideoSink());
    // No messages from the control: the display's own sinks report clicks.
    const LVideoDisplaySinkCallbackInterWins noMessages;
    LVideoSourceToSink::SetSink(LVideoOpenRenderSink(handler, window, controlId, format, noMessages, LGuiColorRef()));
}

void VVideoPlayer::UseSink(const LVideoSink& sink)
{
    LVideoSourceToSink::SetSink(sink);
}

void VVideoPlayer::JoinEndedThread()
{
    // Stopped with a thread still there: it has ended playback and is on its
    // way out. Started again before it left, it would never run again.
    if (iState.load() == kStopped && IsRunning())
        StopThreadAndWait();
}

void VVideoPlayer::CmSeek(int ms)
{
    JoinEndedThread();
    iSeekTarget.store(ms);
    bSeekRequested.store(true);
    mHold.Set();
    if (iState.load() == kStopped) {
        if (!IsRunning())
            Start(kThreadPriority);
        iResumeState.store(kPaused);
    }
    iState.store(kSeeking);
}

void VVideoPlayer::Pause()
{
    if (iState.load() != kPlaying)
        return;
    mHold.Set();
    iReferencePosition.store(mSource->GetPosition());
    SetStates(kPaused);
}

void VVideoPlayer::Resume()
{
    JoinEndedThread();
    const int state = iState.load();
    if (state == kPaused || state == kSeeking) {
        mHold.Reset();
        SetStates(kPlaying);
    } else if (state == kStopped) {
        SetStates(kPlaying);
        if (!IsRunning())
            Start(kThreadPriority);
    }
}

void VVideoPlayer::Stop()
{
    // Also from the stopped state: a loaded video that never played, or one
    // that ended, lets its file go.
    StopThreadAndWait();
    LVideoSourceToSink::SetSource(LVideoSource());
    LVideoSourceToSink::SetSink(LVideoSink());
    mHold.Reset();
    bSeekRequested.store(false);
    bSeekFinishedPending.store(false);
    iReferencePosition.store(0);
    iEndPosition.store(0);
    SetStates(kStopped);
}

bool VVideoPlayer::ReachedEnd(int position)
{
    // An end position of 0 is "no limit": a damaged file kept as it is has
    // no length and must still play through.
    const int end = iEndPosition.load();
    return mSource->Error() || mSource->IsEnd() || (end > 0 && position >= end);
}

void VVideoPlayer::EndFromThread()
{
    if (IsToStop())
        return;
    // Whatever kept the frame away (the end, a source error, a read that
    // gave up before the end), the owner learns that playback is over.
    SetStates(kStopped);
    Raise(bEndPending);
}

bool VVideoPlayer::ReadUsableFrame(LVideoFrame& frame)
{
    return !mSource->Error() && mSource->ReadFrame(*this, frame, kVideoReadTimeoutMs) && frame.IsValid();
}

bool VVideoPlayer::WriteOrReport(const LVideoFrame& frame)
{
    if (mSink->WriteFrame(frame))
        return true;
    SetStates(kStopped);
    Raise(bSinkErrorPending);
    return false;
}

void VVideoPlayer::ThreadFunction()
{
    int position = mSource->GetPosition();
    PostPosition(position);
    int64_t t0 = Now();
    LVideoFrame frame;
    bool pending = false; // read, not yet written
    for (;;) {
        if (IsToStop())
            break;
        const bool held = mHold.IsSignaled();
        if (held && !bSeekRequested.load()) {
            // Paused, or a shown seek the main thread has not taken over.
            t0 = Now();
            WaitBriefly(1);
            continue;
        }
        if (held) {
            pending = false;
            if (!mSource->Error())
                mSource->Seek(iSeekTarget.load());
            if (!ReadUsableFrame(frame)) {
                EndFromThread();
                break;
            }
            position = frame.timeMs;
            iPositionMs.store(position);
            if (!WriteOrReport(frame))
                break;
            bSeekRequested.store(false);
            iReferencePosition.store(frame.timeMs);
            bSeekFinishedPending.store(true);
            PostQueueNotify();
            continue;
        }
        if (!pending) {
            if (!ReadUsableFrame(frame)) {
                EndFromThread();
                break;
            }
            position = frame.timeMs;
            PostPosition(position);
            pending = true;
        }
        // Due when the clock has run as far as the stream since the
        // reference. A pause while waiting keeps the frame for the resume:
        // nothing is drawn while paused.
        bool stop = false, hold = false;
        while (int32_t(Now() - t0) < int32_t(frame.timeMs - iReferencePosition.load())) {
            stop = IsToStop();
            hold = mHold.IsSignaled();
            if (stop || hold)
                break;
            WaitBriefly(1);
        }
        if (stop) {
            SetStates(kStopped);
            break;
        }
        if (hold || mHold.IsSignaled())
            continue;
        pending = false;
        if (!WriteOrReport(frame))
            break;
        if (ReachedEnd(position)) {
            SetStates(kStopped);
            Raise(bEndPending);
            break;
        }
    }
    frame.Reset();
}

void VVideoPlayer::EvNotify()
{
    if (bSeekFinishedPending.exchange(false)) {
        const int resume = iResumeState.load();
        const int state = iState.load();
        if (resume == kPlaying && (state == kPaused || state == kSeeking)) {
            mHold.Reset();
            SetStates(kPlaying);
        } else if (resume != kPlaying) {
            iState.store(resume);
        }
        if (pVideoNotify != nullptr)
            pVideoNotify->vpntfSeekFinished();
    }
    LVideoSourceToSink::EvNotify();
}
