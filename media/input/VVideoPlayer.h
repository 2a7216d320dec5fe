#pragma once
// Plays one video, picture only, into a sink: the pump's thread writes each
// frame when its time has come on a monotonic clock, holds still while
// paused and shows the sought frame on a seek. The owner (the video display)
// drives play, pause, stop and seek on the main thread.

#include "LSignalObject.h"
#include "LVideoClock.h"
#include "LVideoSourceToSink.h"

#include <atomic>

class LWindow;
class LVideoRenderOpenGLControlHandler;

// The player's listener: the pump's reports and the end of a seek.
class VVideoNotify : public LVideoNotify {
public:
    virtual void vpntfSeekFinished() { }
};

class VVideoPlayer : public LVideoSourceToSink {
public:
    enum State : int { kStopped = 0, kPlaying = 1, kPaused = 2, kSeeking = 3 };
    static constexpr int kThreadPriority = 40;

    VVideoPlayer();
    ~VVideoPlayer() override;

    void SetNotify(VVideoNotify* target, int id) { LVideoSourceToSink::SetNotify(target, id); pVideoNotify = target; }
    // The tests' clock; the monotonic clock by default.
    void SetClock(const LVideoClock* clock) { pClock = clock != nullptr ? clock : &LVideoClock::Monotonic(); }

    // The thread must be stopped. endMs 0: no end limit (a damaged file
    // kept as it is has no known length).
    void SetSource(const LVideoSource& source, int endMs);
    // Replaces the sink by a render sink on control controlId of window.
    void OpenSink(LVideoRenderOpenGLControlHandler& handler, LWindow& window, int controlId,
                  const LVideoFormat& format);
    // Tests and other owners give their own sink (thread stopped).
    void UseSink(const LVideoSink& sink);

    void CmSeek(int ms);
    // Only while playing.
    void Pause();
    // From pause or seek, or starts the thread from stopped.
    void Resume();
    // Ends the thread and releases source and sink.
    void Stop();
    // Waits for a thread that ended playback by itself to be gone.
    void JoinEndedThread();

    int GetState() const { return iState.load(); }
    int GetResumeState() const { return iResumeState.load(); }
    int GetEndPosition() const { return iEndPosition.load(); }
    int GetLastPosition() const { return iPositionMs.load(); }
    bool HasSource() const { return !mSource.Error(); }

    void EvNotify() override;

protected:
    void ThreadFunction() override;
    // Waits up to ms unless a stop is requested; tests step their clock here.
    virtual void WaitBriefly(unsigned ms) { ProcessWait(ms); }

private:
    // The thread could not go on: an end report unless it was told to stop.
    void EndFromThread();
    // Thread side: false when the source gave no usable frame.
    bool ReadUsableFrame(LVideoFrame& frame);
    // Thread side: false (stopped, sink error reported) when the sink refused it.
    bool WriteOrReport(const LVideoFrame& frame);
    void SetStates(int state)
    {
        iState.store(state);
        iResumeState.store(state);
    }
    bool ReachedEnd(int position);
    int64_t Now() const { return pClock->NowMs(); }

    std::atomic<int> iState {kStopped};
    std::atomic<int> iResumeState {kStopped};
    std::atomic<int> iReferencePosition {0};
    std::atomic<int> iEndPosition {0};
    LSignalObject mHold;
    std::atomic<bool> bSeekRequested {false};
    std::atomic<bool> bSeekFinishedPending {false};
    std::atomic<int> iSeekTarget {0};
    const LVideoClock* pClock;
    VVideoNotify* pVideoNotify = nullptr;
};
