/*
 * Checks the waits that keep the main event loop running until a signal, a stop request, a quit or
 * the end of their time, and the calls that dispatch queued events without waiting. The tests post
 * events to the process-wide main loop, and the fixture's handlers collect what gets dispatched,
 * so each test can compare that with what is still queued. Worker threads set signals or stop
 * flags once a wait has begun, which they learn from a flag in the test handler. Because the loop
 * is shared by all the tests, a test must leave no handler, event or quit request behind.
 */
#include "LProcessEventQueue.h"
#include "LProcessEventsHandler.h"
#include "LProcessEventsHandlerNeverStop.h"
#include "LProcessInterfaceVoid.h"
#include "LSignalObject.h"
#include "LSignalObjectGroup.h"
#include "LThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using platform::EventLoop;
using platform::FourCC;
using platform::LoopEvent;

namespace {

using Clock = std::chrono::steady_clock;

// The clock is steady, so a change of the system time can't upset a measurement. The cast drops
// fractions: 79.9 ms counts as 79.
int64_t MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// An event class of the tests' own, which the calls for mouse, library and drawing events must
// treat as foreign.
constexpr uint32_t kTestClass = FourCC("Test");

LoopEvent MakeEvent(uint32_t eventClass, uint32_t kind, int64_t value = 0)
{
    LoopEvent event;
    event.eventClass = eventClass;
    event.kind = kind;
    // The selective dispatch test stores the index of its case here, to recognise the event when
    // it comes back.
    event.value = value;
    return event;
}

// A handler the test stops from any thread; it notes when a wait first asks.
class TestHandler : public LProcessEventsHandler {
public:
    using LProcessEventsHandler::LProcessEventsHandler;
    bool IsProcessEventHandlerToStop() const override
    {
        // Noted before the flag is read, so a worker that sees asked knows the wait is under way.
        // The member is mutable because this override is const.
        asked.store(true);
        return stop.load();
    }
    // Atomic because workers set or read these two flags while the main thread is inside a wait.
    std::atomic<bool> stop { false };
    mutable std::atomic<bool> asked { false };
};

// A job whose stop request is set by the test.
class StoppableJob : public LProcessInterfaceVoid {
public:
    bool IsToStop() override { return stop; }
    // A plain bool is enough, as the tests set it on the main thread before the wait starts.
    bool stop = false;
};

class EventPumpTest : public ::testing::Test {
protected:
    EventLoop& loop = EventLoop::Main();
    std::vector<LoopEvent> dispatched;
    std::vector<int> handlerIds;

    void SetUp() override
    {
        // Kind 0 registers for all kinds of a class: the tests post kinds such as 1, 2 and 7 and
        // find them here. Returning true reports the event as handled.
        for (uint32_t eventClass : { kTestClass, kEventClassMouse, kEventClassControl, kEventClassLibrary })
            handlerIds.push_back(loop.AddHandler(eventClass, 0, [this](const LoopEvent& event) {
                dispatched.push_back(event);
                return true;
            }));
    }
    void TearDown() override
    {
        // The handlers hold a pointer to this fixture, which gtest destroys after the test, so
        // they must leave the loop first.
        for (int id : handlerIds)
            loop.RemoveHandler(id);
        // Some tests leave events queued on purpose; the next test expects an empty queue for its
        // counts.
        loop.RemoveMatching([](const LoopEvent&) { return true; });
    }

    std::vector<LoopEvent> Queued()
    {
        std::vector<LoopEvent> events;
        // CountMatching is used here only to visit the queue in order. The predicate answers false
        // for each event, and nothing is removed.
        loop.CountMatching([&](const LoopEvent& event) {
            events.push_back(event);
            return false;
        });
        return events;
    }
};

} // namespace

TEST_F(EventPumpTest, WaitOfZeroReturnsAtOnceWithoutDispatching)
{
    TestHandler handler;
    LSignalObject signal;
    LSignalObjectGroup group;
    group.Add(signal);
    // The signal is already set, yet a wait of 0 reports a timeout: the zero time is decided
    // before the signal is looked at. The posted event must also stay in the queue.
    signal.Set();
    loop.Post(MakeEvent(kTestClass, 1));
    EXPECT_EQ(handler.ProcessWaitAndProcessEvents(0), kWaitTimedOut);
    EXPECT_EQ(handler.ProcessWaitSignalAndProcessEvents(signal, 0), kWaitTimedOut);
    EXPECT_EQ(handler.ProcessWaitSignalObjectGroupAndProcessEvents(group, 0), kWaitTimedOut);
    EXPECT_TRUE(dispatched.empty());
    EXPECT_EQ(loop.Count(), 1u);
}

TEST_F(EventPumpTest, ASetSignalWinsOverAStopRequest)
{
    StoppableJob job;
    job.stop = true;
    TestHandler handler(&job);
    // Both ways to ask for a stop are on, the job's and the handler's own, and the set signal
    // still has to win over them.
    handler.stop = true;
    LSignalObject signal;
    signal.Set();
    EXPECT_EQ(handler.ProcessWaitSignalAndProcessEvents(signal, 5000), kWaitSignaled);
    LSignalObjectGroup group;
    group.Add(signal);
    EXPECT_EQ(handler.ProcessWaitSignalObjectGroupAndProcessEvents(group, 5000), kWaitSignaled);
    // Without a signal the stop ends the waits.
    LSignalObject unset;
    EXPECT_EQ(handler.ProcessWaitSignalAndProcessEvents(unset, 5000), kWaitStopped);
    EXPECT_EQ(handler.ProcessWaitAndProcessEvents(5000), kWaitStopped);
    // With no time limit and no signal, only the stop request can end this call.
    EXPECT_EQ(handler.ProcessWaitForeverAndProcessEvents(), kWaitStopped);
}

TEST_F(EventPumpTest, TheJobsStopRequestEndsTheWait)
{
    StoppableJob job;
    job.stop = true;
    // The handler's own flag stays false, so the stop can only come from the job given to the
    // constructor.
    TestHandler handler(&job);
    EXPECT_EQ(handler.ProcessWaitAndProcessEvents(5000), kWaitStopped);
}

TEST_F(EventPumpTest, ASignalSetByAWorkerEndsTheWaitWithoutWaitingForTheSlice)
{
    // Without the wake-up the wait would notice the signal only at the end of
    // its slice, about kSliceMs after it was set; take the best of a few runs
    // so a loaded machine does not decide.
    int64_t bestMs = 1000;
    for (int run = 0; run < 3; ++run) {
        TestHandler handler;
        LSignalObject signal;
        // Written by the worker and read only after join, which is what makes a plain variable
        // enough here.
        Clock::time_point setAt;
        std::thread worker([&] {
            // Setting the signal before the wait begins would test the check at its start, not the
            // wake-up.
            while (!handler.asked.load())
                std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::milliseconds(3)); // well inside the first slice
            setAt = Clock::now();
            signal.Set();
        });
        const int result = handler.ProcessWaitSignalAndProcessEvents(signal, 5000);
        // Taken before join, so that the time the worker needs to end is not counted.
        const Clock::time_point returnedAt = Clock::now();
        worker.join();
        EXPECT_EQ(result, kWaitSignaled);
        bestMs = std::min<int64_t>(bestMs, std::chrono::duration_cast<std::chrono::milliseconds>(returnedAt - setAt).count());
    }
    // The best run counts: if three runs took 2, 40 and 3 ms, the test would compare 2.
    EXPECT_LT(bestMs, 15);
    EXPECT_EQ(loop.Count(), 0u) << "wake-up events do not outlive the wait";
}

TEST_F(EventPumpTest, AMemberOfAGroupSetByAWorkerEndsTheGroupWait)
{
    TestHandler handler;
    LSignalObject first;
    LSignalObject second;
    LSignalObjectGroup group;
    group.Add(first);
    group.Add(second);
    std::thread worker([&] {
        while (!handler.asked.load())
            std::this_thread::yield();
        // Only the second member is set, so one signal of the group is enough to end the wait,
        // whatever its place.
        second.Set();
    });
    const auto start = Clock::now();
    EXPECT_EQ(handler.ProcessWaitSignalObjectGroupAndProcessEvents(group, 5000), kWaitSignaled);
    worker.join();
    // A loose bound: it tells a wait ended by the signal from one that ran its full 5000 ms, and
    // doesn't measure the delay.
    EXPECT_LT(MsSince(start), 2000);
}

TEST_F(EventPumpTest, AStopDuringALongWaitEndsItWithinAboutOneSlice)
{
    int64_t bestMs = 1000;
    for (int run = 0; run < 3; ++run) {
        TestHandler handler;
        Clock::time_point stoppedAt;
        std::thread worker([&] {
            while (!handler.asked.load())
                std::this_thread::yield();
            stoppedAt = Clock::now();
            // Setting this flag wakes nobody; the wait notices it the next time it asks the
            // handler. That is why the limit below is wider than the one for a signal.
            handler.stop = true;
        });
        const auto start = Clock::now();
        const int result = handler.ProcessWaitAndProcessEvents(5000);
        const auto returnedAt = Clock::now();
        worker.join();
        EXPECT_EQ(result, kWaitStopped);
        // This bound holds for every run, while the tighter one after the loop looks only at the
        // best.
        EXPECT_LT(MsSince(start), 4000);
        bestMs = std::min<int64_t>(bestMs, std::chrono::duration_cast<std::chrono::milliseconds>(returnedAt - stoppedAt).count());
    }
    EXPECT_LE(bestMs, 60);
}

TEST_F(EventPumpTest, AWaitRunsOutAfterItsTimeAndDispatchesMeanwhile)
{
    LProcessEventsHandlerNeverStop handler;
    LSignalObject signal;
    bool timerRan = false;
    // Due after 10 ms of an 80 ms wait, so it can only have run if the wait kept the loop going.
    loop.AddTimer(10, [&] { timerRan = true; });
    loop.Post(MakeEvent(kTestClass, 7));
    const auto start = Clock::now();
    EXPECT_EQ(handler.ProcessWaitSignalAndProcessEvents(signal, 80), kWaitTimedOut);
    // The main loop's timeouts are whole milliseconds, so the wait may end up
    // to one millisecond before its time.
    EXPECT_GE(MsSince(start), 79);
    EXPECT_TRUE(timerRan);
    ASSERT_EQ(dispatched.size(), 1u);
    EXPECT_EQ(dispatched[0].kind, 7u);
    // The free function takes no handler and times out in the same way. The call without a time
    // below is made only after Set, as nothing else here would end it.
    EXPECT_EQ(ProcessWaitSignalObjectAndProcessEvents(signal, 20), kWaitTimedOut);
    signal.Set();
    EXPECT_EQ(ProcessWaitSignalObjectAndProcessEvents(signal), kWaitSignaled);
}

TEST_F(EventPumpTest, AQuitOfTheApplicationEndsTheWait)
{
    LProcessEventsHandlerNeverStop handler;
    // The handler itself asks for no stop, so kWaitStopped can only come from the quit.
    loop.Quit();
    EXPECT_EQ(handler.ProcessWaitAndProcessEvents(5000), kWaitStopped);
    // The wait leaves the quit pending for the outer loop. If it stayed set, waits in later tests
    // would end at once, since they use the same loop.
    loop.Run(); // consumes the quit
    EXPECT_FALSE(loop.IsQuitRequested());
}

TEST_F(EventPumpTest, ClearingTheQueueDispatchesWhatWaitsAndStopsOnRequest)
{
    for (int i = 0; i < 3; ++i)
        loop.Post(MakeEvent(kTestClass, uint32_t(i)));
    // The result tells what happened: 0 after dispatching the waiting events, 2 when there was
    // nothing to do, and 1 when the job asked to stop, in which case the event stays queued.
    EXPECT_EQ(LProcessClearEventQueue(nullptr), 0);
    EXPECT_EQ(dispatched.size(), 3u);
    EXPECT_EQ(LProcessClearEventQueue(nullptr), 2);

    StoppableJob job;
    job.stop = true;
    loop.Post(MakeEvent(kTestClass, 9));
    EXPECT_EQ(LProcessClearEventQueue(&job), 1);
    EXPECT_EQ(loop.Count(), 1u);
}

TEST_F(EventPumpTest, ClearingTheQueueIsBoundedForAJobThatReportsOften)
{
    // An event that posts another each time it is dispatched never ends.
    const int id = loop.AddHandler(FourCC("Rept"), 0, [this](const LoopEvent&) {
        loop.Post(MakeEvent(FourCC("Rept"), 1));
        return true;
    });
    loop.Post(MakeEvent(FourCC("Rept"), 1));
    EXPECT_EQ(LProcessClearEventQueue(nullptr), 0);
    // The fixture knows only its own handler ids, so a handler added by a test must be removed by
    // that test. The last posted event is left to TearDown.
    loop.RemoveHandler(id);
}

TEST_F(EventPumpTest, ClearEventQueueDoesNotNestFromAnEventItDispatched)
{
    TestHandler handler;
    // Starts at a value the test doesn't expect, so a handler that was not called shows up as a
    // failure.
    int innerResult = -1;
    const int id = loop.AddHandler(FourCC("Nest"), 0, [&](const LoopEvent&) {
        innerResult = handler.ClearEventQueue();
        return true;
    });
    loop.Post(MakeEvent(FourCC("Nest"), 1));
    loop.Post(MakeEvent(kTestClass, 2));
    EXPECT_EQ(handler.ClearEventQueue(), 0);
    // The inner call answers 2, as for an empty queue, although the second event still waits. The
    // outer call then dispatches that event, which is the one entry in dispatched.
    EXPECT_EQ(innerResult, 2);
    EXPECT_EQ(dispatched.size(), 1u);
    loop.RemoveHandler(id);
}

TEST_F(EventPumpTest, SkippingMouseEventsLeavesThemQueuedInOrder)
{
    // Mouse events stand before and between the others: 2 and 4 must get past 1 and 3 without
    // changing the order of either pair.
    loop.Post(MakeEvent(kEventClassMouse, 1));
    loop.Post(MakeEvent(kTestClass, 2));
    loop.Post(MakeEvent(kEventClassMouse, 3));
    loop.Post(MakeEvent(kTestClass, 4));
    EXPECT_EQ(LProcessClearEventQueueSkipMouseEvents(nullptr), 0);
    ASSERT_EQ(dispatched.size(), 2u);
    EXPECT_EQ(dispatched[0].kind, 2u);
    EXPECT_EQ(dispatched[1].kind, 4u);
    const std::vector<LoopEvent> left = Queued();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].kind, 1u);
    EXPECT_EQ(left[1].kind, 3u);
    EXPECT_EQ(LProcessClearEventQueueSkipMouseEvents(nullptr), 2) << "only mouse events wait";
    EXPECT_EQ(loop.Count(), 2u);
    loop.RemoveMatching([](const LoopEvent&) { return true; });
    // An empty queue gives the same answer as one holding only mouse events, so the result alone
    // does not tell the two apart.
    EXPECT_EQ(LProcessClearEventQueueSkipMouseEvents(nullptr), 2);
}

TEST_F(EventPumpTest, SelectiveDispatchTakesOnlyItsEvents)
{
    struct Case {
        uint32_t eventClass;
        uint32_t kind;
        bool libraryEvent;
        bool drawingWork;
    };
    // The two flags say which call should take the event. Paint events belong to both, the other
    // library messages only to the first, the control events for drawing only to the second. The
    // remaining rows share a class with them or are foreign and must stay queued.
    const Case cases[] = {
        { kEventClassLibrary, kEventLibraryPaintUpdate, true, true },
        { kEventClassLibrary, kEventLibraryPaintSync, true, true },
        { kEventClassLibrary, kEventLibraryPostedMessage, true, false },
        { kEventClassLibrary, kEventLibrarySentMessage, true, false },
        { kEventClassLibrary, FourCC("Lmae"), false, false },
        { kEventClassControl, kEventControlDraw, false, true },
        { kEventClassControl, kEventControlInvalidateForSizeChange, false, true },
        { kEventClassControl, kEventControlBoundsChanged, false, true },
        { kEventClassControl, 5, false, false },
        { kEventClassMouse, 1, false, false },
        { kTestClass, 1, false, false },
    };
    // The first pass tests LProcessClearZEriEvents, which should take cases 0 to 3; the second
    // tests LProcessUpdateGUI, which should take 0, 1, 5, 6 and 7.
    for (int pass = 0; pass < 2; ++pass) {
        dispatched.clear();
        for (size_t i = 0; i < std::size(cases); ++i)
            loop.Post(MakeEvent(cases[i].eventClass, cases[i].kind, int64_t(i)));
        EXPECT_EQ(pass == 0 ? LProcessClearZEriEvents(nullptr) : LProcessUpdateGUI(nullptr), 0);
        std::vector<bool> wasDispatched(std::size(cases), false);
        // The stored index maps each dispatched event back to its row, so the check does not
        // depend on the order of dispatch.
        for (const LoopEvent& event : dispatched)
            wasDispatched[size_t(event.value)] = true;
        for (size_t i = 0; i < std::size(cases); ++i)
            EXPECT_EQ(wasDispatched[i], pass == 0 ? cases[i].libraryEvent : cases[i].drawingWork)
                << (pass == 0 ? "library events, case " : "drawing work, case ") << i;
        // Events the call passed over are removed, so that the next line sees an empty queue and
        // the second pass starts afresh.
        loop.RemoveMatching([](const LoopEvent&) { return true; });
        EXPECT_EQ(pass == 0 ? LProcessClearZEriEvents(nullptr) : LProcessUpdateGUI(nullptr), 2);
    }
}

TEST_F(EventPumpTest, LibraryEventsStayQueuedWhenTheJobAsksToStop)
{
    StoppableJob job;
    job.stop = true;
    loop.Post(MakeEvent(kEventClassLibrary, kEventLibraryPaintUpdate));
    loop.Post(MakeEvent(kEventClassLibrary, kEventLibraryPostedMessage));
    // Both calls check the job before they dispatch anything: they return 1 and even the paint
    // event, which either would take, stays queued.
    EXPECT_EQ(LProcessClearZEriEvents(&job), 1);
    EXPECT_EQ(LProcessUpdateGUI(&job), 1);
    EXPECT_TRUE(dispatched.empty());
    EXPECT_EQ(loop.Count(), 2u);
}
