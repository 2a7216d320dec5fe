// Waiting on the main thread without freezing the user interface: each wait
// dispatches events in slices of at most kSliceMs until what it waits for
// happens, the owner (IsProcessEventHandlerToStop) or the job asks to stop,
// the application is quitting, or the time is up. A signal object being set
// ends a wait at once through a watch on its descriptor. Main thread only.
#pragma once

#include "LProcessEventQueue.h"
#include "LProcessInterface.h"

#include <cstdint>

class LProcessEventsHandler {
public:
    static constexpr uint32_t kSliceMs = 33;

    explicit LProcessEventsHandler(LProcessInterface* job = nullptr) : m_job(job) { }
    virtual ~LProcessEventsHandler() = default;
    LProcessEventsHandler(const LProcessEventsHandler&) = delete;
    LProcessEventsHandler& operator=(const LProcessEventsHandler&) = delete;

    // True when the owner wants the current wait to end.
    virtual bool IsProcessEventHandlerToStop() const = 0;

    // LProcessClearEventQueue with this handler's job; a report made from an
    // event this call dispatched does not dispatch again.
    // Returns what LProcessClearEventQueue returned, 2 when it did not run.
    int ClearEventQueue();

    // 1 on a stop, 2 when ms passed; kWaitForeverMs waits until a stop, 0
    // returns 2 at once.
    int ProcessWaitAndProcessEvents(unsigned ms);
    int ProcessWaitForeverAndProcessEvents(); // 1
    // 0 when the signal is set (which wins over a stop), 1 on a stop, 2 when
    // ms passed; 0 ms returns 2 at once without looking at the signal.
    int ProcessWaitSignalAndProcessEvents(LSignalObjectRef ref, unsigned ms);
    int ProcessWaitSignalForeverAndProcessEvents(LSignalObjectRef ref);
    // The same for a group: 0 when any member is set.
    int ProcessWaitSignalObjectGroupAndProcessEvents(LSignalObjectGroup& group, unsigned ms);

    LProcessInterface* GetJob() const { return m_job; }

private:
    class SignalWatch;
    int WaitAndProcessEvents(SignalWatch* watch, unsigned ms);

    LProcessInterface* m_job; // not owned; may be null
    bool m_busy = false;      // ClearEventQueue is running
};
