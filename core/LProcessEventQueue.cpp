/*
 * Drains the main event queue in several selections, so that a job occupying the main thread can
 * keep the program responsive. The functions differ in which events they take and in what bounds
 * them: a number of attempts fixed beforehand, or the queue holding no more matches. They test the
 * job for a stop before each event and leave the rest queued when it asks. Taken events go through
 * LProcessDispatchTaken, which drops wake-ups.
 */
#include "LProcessEventQueue.h"

#include "LProcessEventsHandlerNeverStop.h"
#include "LProcessInterface.h"
#include "LThreadRunOnMainThread.h"

#include <algorithm>

using platform::EventLoop;
using platform::LoopEvent;

namespace {

constexpr size_t kFirstPassMaxAttempts = 4;

bool IsToStop(LProcessInterface* job)
{
    return job != nullptr && job->IsToStop();
}

bool IsLibraryEvent(const LoopEvent& event)
{
    return event.eventClass == kEventClassLibrary &&
           (event.kind == kEventLibraryPaintUpdate || event.kind == kEventLibraryPaintSync ||
            event.kind == kEventLibraryPostedMessage || event.kind == kEventLibrarySentMessage);
}

bool IsDrawingEvent(const LoopEvent& event)
{
    if (event.eventClass == kEventClassControl)
        return event.kind == kEventControlDraw || event.kind == kEventControlInvalidateForSizeChange ||
               event.kind == kEventControlBoundsChanged;
    if (event.eventClass == kEventClassLibrary)
        return event.kind == kEventLibraryPaintUpdate || event.kind == kEventLibraryPaintSync;
    // Calls handed over by other threads count as drawing work here, so LProcessUpdateGUI delivers
    // them too.
    return event.eventClass == LThreadRunOnMainThread::kEventClass &&
           event.kind == LThreadRunOnMainThread::kEventKind;
}

// Dispatches queued events of one selection as long as any is queued.
int DispatchWhileQueued(LProcessInterface* job, const EventLoop::Match& selected)
{
    EventLoop& loop = EventLoop::Main();
    bool dispatched = false;
    // Counted anew each round, so matching events that a handler posts are served as well; the
    // loop lasts as long as handlers keep posting them. With no match at the start, the job is not
    // asked and the result is 2.
    while (loop.CountMatching(selected) > 0) {
        if (IsToStop(job))
            return 1;
        LoopEvent event;
        if (!loop.TakeMatching(selected, event))
            break;
        LProcessDispatchTaken(event);
        dispatched = true;
    }
    return dispatched ? 0 : 2;
}

} // namespace

void LProcessDispatchTaken(const LoopEvent& event)
{
    // A wake-up has done its work by ending the wait for an event; no handler needs it.
    if (event.eventClass == kEventClassSignalWakeUp && event.kind == kEventSignalWakeUp)
        return;
    EventLoop::Main().Dispatch(event);
}

bool LProcessDispatchNextWaiting()
{
    EventLoop& loop = EventLoop::Main();
    LoopEvent event;
    if (loop.TakeNext(event, 0)) {
        LProcessDispatchTaken(event);
        return true;
    }
    return loop.IterateOnce(false);
}

int LProcessClearEventQueue(LProcessInterface* job)
{
    EventLoop& loop = EventLoop::Main();
    bool dispatched = false;
    // A first pass bounded to a few attempts.
    size_t attempts = std::min(loop.Count() + 1, kFirstPassMaxAttempts);
    // With 10 events waiting, the first pass makes 4 attempts; if the handlers post nothing, 6
    // remain and the second makes 7. The extra attempt finds the queue empty and gives timers and
    // descriptor watches a turn.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < attempts; ++i) {
            // Each attempt.
            if (IsToStop(job))
                return 1;
            // The call stands left of the || so that it still runs once dispatched is true.
            dispatched = LProcessDispatchNextWaiting() || dispatched;
        }
        // A second pass over what is waiting by then.
        attempts = loop.Count() + 1;
    }
    return dispatched ? 0 : 2;
}

int LProcessClearEventQueueSkipMouseEvents(LProcessInterface* job)
{
    EventLoop& loop = EventLoop::Main();
    // Fixed before the loop, so events posted by handlers cannot prolong it.
    const size_t waiting = loop.Count();
    if (waiting == 0)
        return 2;
    const auto notMouse = [](const LoopEvent& event) { return event.eventClass != kEventClassMouse; };
    bool dispatched = false;
    for (size_t i = 0; i < waiting; ++i) {
        if (IsToStop(job))
            return 1;
        LoopEvent event;
        if (!loop.TakeMatching(notMouse, event))
            break; // only mouse events are left
        LProcessDispatchTaken(event);
        dispatched = true;
    }
    return dispatched ? 0 : 2;
}

int LProcessClearZEriEvents(LProcessInterface* job)
{
    return DispatchWhileQueued(job, IsLibraryEvent);
}

int LProcessUpdateGUI(LProcessInterface* job)
{
    return DispatchWhileQueued(job, IsDrawingEvent);
}

int ProcessWaitSignalObjectAndProcessEvents(LSignalObjectRef ref, unsigned ms)
{
    // Each call has its own handler, so a wait begun by a dispatched event does not share the
    // outer wait's.
    LProcessEventsHandlerNeverStop handler;
    return handler.ProcessWaitSignalAndProcessEvents(ref, ms);
}

int ProcessWaitSignalObjectAndProcessEvents(LSignalObjectRef ref)
{
    LProcessEventsHandlerNeverStop handler;
    return handler.ProcessWaitSignalForeverAndProcessEvents(ref);
}
