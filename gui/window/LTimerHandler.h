#pragma once
// One-shot timers identified by a small integer per handler. A timer stays
// installed after it fires; setting it again only moves its fire time, so a
// periodic timer re-arms itself from EvTimer. While timers are suspended
// (the main window's start-up) requests are queued and installed, in request
// order, when timers are resumed. Main thread only.

#include "LRecursiveMutex.h"

#include <vector>

struct _GSource;

class LTimerHandler {
public:
    LTimerHandler() = default;
    // Removes every timer and queued request of this handler, so no late
    // callback can reach a handler that is gone.
    virtual ~LTimerHandler();
    LTimerHandler(const LTimerHandler&) = delete;
    LTimerHandler& operator=(const LTimerHandler&) = delete;

    // Called on the main thread when timer id fires.
    virtual void EvTimer(int id) = 0;

    // Arms timer id to fire once after ms; re-arms it when it is armed.
    // Negative ids are ignored.
    void TimerSet(int id, unsigned ms);
    // Cancels timer id (the installed timer, or the queued request).
    void TimerReset(int id);
    // Ends this handler's timers for good: later requests are ignored.
    void TimerDestroy();
    bool IsAcceptingTimers() const { return m_accepting; }

    // Suspends (false) or resumes (true) the installing of timers for all
    // handlers; resuming installs the queued requests, their delays counted
    // from now.
    static void Enable(bool on);
    static bool IsEnabled();

    // The loop's source of one timer (LTimerHandler.cpp).
    struct TimerSource;

private:
    struct Installed {
        int id;
        _GSource* source;
    };
    static int Dispatch(_GSource* source, int (*)(void*), void*);
    void TimerAction(_GSource* source);
    void DropQueuedRequests(int id, bool allIds);

    LRecursiveMutex m_mutex;
    std::vector<Installed> m_timers;
    bool m_accepting = true;
};
