#pragma once
// Moves frames from one video source to one video sink on a thread of its
// own and tells a listener on the main thread what happened: the time of
// each frame read, a source that gave no usable frame, a sink that refused
// one, the end of the stream. The thread passes itself to ReadFrame as the
// job, so a source waiting there sees a stop request.
//
// Reports are coalesced: flags set on the thread are taken on the main
// thread by the next queued notification, in the order unplugged, sink
// error, then time and end (a delivery that takes the first or the second
// leaves the rest to the notification posted with them).

#include "LThread.h"
#include "LThreadQueuedNotify.h"
#include "LVideoNotify.h"
#include "LVideoSinkBase.h"
#include "LVideoSource.h"

#include <atomic>

class LVideoSourceToSink : public LThread, public LThreadQueuedNotify, public LVideoNotify {
public:
    LVideoSourceToSink();
    // Stops the thread and waits for it, then releases source and sink and
    // drops the notifications not yet delivered.
    ~LVideoSourceToSink() override;

    // An empty target makes the pump its own (silent) target.
    void SetNotify(LVideoNotify* target, int id);
    // Source and sink change only while the thread does not run; false
    // otherwise.
    bool SetSource(const LVideoSource& source);
    bool SetSink(const LVideoSink& sink);
    const LVideoSource& GetSource() const { return mSource; }
    const LVideoSink& GetSink() const { return mSink; }

    void EvNotify() override;

protected:
    void ThreadFunction() override;

    // Thread side: set a pending report (one of the flags below) and post
    // its delivery.
    void Raise(std::atomic<bool>& pending);
    void PostPosition(int positionMs);

    LVideoSource mSource;
    LVideoSink mSink;
    LVideoNotify* pNotifyTarget;
    int iNotifyId = 0;
    std::atomic<bool> bPositionPending {false};
    std::atomic<bool> bEndPending {false};
    std::atomic<bool> bUnpluggedPending {false};
    std::atomic<bool> bSinkErrorPending {false};
    std::atomic<int> iPositionMs {0};
};
