// Mix-in of an owner that a worker thread pokes: every PostQueueNotify
// becomes one EvNotify on the main thread (calls are not merged). The owner
// calls ThreadQueuedNotifyDestroy before it goes away.
#pragma once

#include "LThreadRunOnMainThread.h"

class LThreadQueuedNotify {
public:
    LThreadQueuedNotify() = default;
    virtual ~LThreadQueuedNotify() = default;
    LThreadQueuedNotify(const LThreadQueuedNotify&) = delete;
    LThreadQueuedNotify& operator=(const LThreadQueuedNotify&) = delete;

    virtual void EvNotify() = 0; // main thread

    void PostQueueNotify(); // any thread
    // Whether a notification wakes the main loop or waits for its next turn
    // (an owner whose timer turns the loop every few milliseconds anyway).
    void SetNotifyWakesLoop(bool wakes) { m_channel.SetWakesLoop(wakes); }
    // Main thread: drops every notification not yet delivered and all later ones.
    void ThreadQueuedNotifyDestroy();

private:
    LThreadRunOnMainThread m_channel;
};

class LThreadQueuedNotifyData : public LThreadRunOnMainThreadData {
public:
    explicit LThreadQueuedNotifyData(LThreadQueuedNotify& notifier) : m_notifier(notifier) { }
    void MainThreadFunction() override { m_notifier.EvNotify(); }

private:
    LThreadQueuedNotify& m_notifier;
};
