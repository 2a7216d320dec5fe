// A delivery channel from any thread to the main thread: records posted to it
// run as events of whatever loop the main thread runs (the application loop,
// a modal loop or the pump of a waiting job), in the order posted.
//
// Lifecycle: enabled from construction; FlushAndDisable (or the destructor)
// removes every record still queued and drops all later ones, so the owner
// never hears from the channel again.
#pragma once

#include "EventLoop.h"
#include "LRecursiveMutex.h"
#include "LThreadRunOnMainThreadData.h"

class LThreadRunOnMainThread {
public:
    // The event that carries a record: first = the channel, second = the record.
    static constexpr uint32_t kEventClass = platform::FourCC("LNot");
    static constexpr uint32_t kEventKind = platform::FourCC("LNdk");

    LThreadRunOnMainThread() = default;
    // Flushes what is still queued, so no event refers to a channel that is gone.
    virtual ~LThreadRunOnMainThread();
    LThreadRunOnMainThread(const LThreadRunOnMainThread&) = delete;
    LThreadRunOnMainThread& operator=(const LThreadRunOnMainThread&) = delete;

    // Main thread, before the application loop starts: installs the handler
    // that runs the records. Destroy, after the loop has ended, removes it and
    // frees every record still queued; later records are dropped.
    static void Init();
    static void Destroy();

    // Any thread. Takes ownership of data: queues it, or deletes it unrun when
    // the application loop has finished, delivery has ended or the channel is
    // disabled.
    void RunOnMainThread(LThreadRunOnMainThreadData* data);
    // Records of a high-priority channel go before every standard event
    // still queued (a controller's events before paint and worker reports).
    void SetPriority(platform::LoopPriority priority) { m_priority = priority; }
    // Records of a channel that does not wake the loop wait for its next turn
    // (see EventLoop::PostWithNextTurn).
    void SetWakesLoop(bool wakes) { m_wakesLoop = wakes; }

    // Main thread: removes this channel's queued records (deleting them) and
    // disables it. Later calls do nothing.
    void FlushAndDisable();
    bool IsEnabled() const { return m_enabled; }

private:
    static bool HandleEvent(const platform::LoopEvent& event);
    void Flush();

    bool m_enabled = true; // changed under m_mutex on the main thread only
    platform::LoopPriority m_priority = platform::LoopPriority::Standard;
    bool m_wakesLoop = true;
    LRecursiveMutex m_mutex;
};
