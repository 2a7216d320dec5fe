/*
 * Exercises the process's main event loop in its two uses: taking queued events by hand with
 * TakeNext and TakeMatching, and letting Run hand them to handlers registered by class and kind.
 * Timers, watched descriptors, other threads and a signal handler feed or end the loop. The tests
 * share the one loop, so each has to leave it without handlers, and the fixture empties the queue
 * after each test. Where the number of wake-ups matters, Turns is compared before and after.
 */
#include "EventLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using platform::EventLoop;
using platform::FourCC;
using platform::LoopEvent;
using platform::LoopPriority;

namespace {

constexpr uint32_t kTestClass = FourCC("Test");
constexpr uint32_t kOtherClass = FourCC("Othr");

LoopEvent MakeEvent(uint32_t cls, uint32_t kind, int64_t value)
{
    LoopEvent e;
    e.eventClass = cls;
    e.kind = kind;
    e.value = value;
    return e;
}

// Some tests end with events still queued on purpose, so TearDown removes whatever is left before
// the next one counts. It does not touch handlers; tests remove their own.
class EventLoopTest : public ::testing::Test {
protected:
    EventLoop& loop = EventLoop::Main();
    void TearDown() override { loop.RemoveMatching([](const LoopEvent&) { return true; }); }
};

// Whole milliseconds, rounded down: 49.9 ms count as 49.
int64_t ElapsedMs(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

// One byte per character, the first in the top byte: 'L' 4C, 'N' 4E, 'o' 6F, 't' 74.
TEST(FourCCTest, PacksFirstCharacterHighest)
{
    EXPECT_EQ(FourCC("LNot"), 0x4C4E6F74u);
}

// Each poster marks its events with its own kind, 1 to 4, and counts value up from 0. The threads
// may interleave freely, but within one kind each value must be one more than the last.
TEST_F(EventLoopTest, EventsFromManyThreadsKeepEachThreadsOrder)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 500;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
                loop.Post(MakeEvent(kTestClass, uint32_t(t + 1), i));
        });
    for (auto& p : posters)
        p.join();
    // Counted after the joins, so all 4 * 500 = 2000 events must be there.
    ASSERT_EQ(loop.Count(), size_t(kThreads * kPerThread));

    // Indexed by kind, so slot 0 stays unused. Starting at -1 makes 0 the first value expected of
    // each thread.
    std::vector<int64_t> last(kThreads + 1, -1);
    LoopEvent e;
    while (loop.TakeNext(e, 0)) {
        EXPECT_EQ(e.value, last[e.kind] + 1) << "thread " << e.kind;
        last[e.kind] = e.value;
    }
    for (int t = 1; t <= kThreads; ++t)
        EXPECT_EQ(last[t], kPerThread - 1);
}

// 2 and 3 are posted as High between the standard 1 and 4. They overtake 1 but keep their own
// order, which gives 2, 3, 1, 4.
TEST_F(EventLoopTest, HighPriorityGoesBeforeStandardInPostedOrder)
{
    loop.Post(MakeEvent(kTestClass, 1, 1));
    loop.Post(MakeEvent(kTestClass, 1, 2), LoopPriority::High);
    loop.Post(MakeEvent(kTestClass, 1, 3), LoopPriority::High);
    loop.Post(MakeEvent(kTestClass, 1, 4));
    std::vector<int64_t> order;
    LoopEvent e;
    while (loop.TakeNext(e, 0))
        order.push_back(e.value);
    EXPECT_EQ(order, (std::vector<int64_t>{2, 3, 1, 4}));
}

// Odd values get the other class, so 1, 3 and 5 go. The second callback is given each removed
// event in queue order, and the return value is their number.
TEST_F(EventLoopTest, RemoveMatchingKeepsOthersInOrder)
{
    for (int i = 0; i < 6; ++i)
        loop.Post(MakeEvent(i % 2 ? kOtherClass : kTestClass, 1, i));
    std::vector<int64_t> removed;
    size_t n = loop.RemoveMatching([](const LoopEvent& e) { return e.eventClass == kOtherClass; },
                                   [&](LoopEvent& e) { removed.push_back(e.value); });
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(removed, (std::vector<int64_t>{1, 3, 5}));
    std::vector<int64_t> kept;
    LoopEvent e;
    while (loop.TakeNext(e, 0))
        kept.push_back(e.value);
    EXPECT_EQ(kept, (std::vector<int64_t>{0, 2, 4}));
}

// The match stands behind another event and is still taken. The second attempt finds no match and
// must leave the first event where it is.
TEST_F(EventLoopTest, TakeMatchingLeavesTheRestQueued)
{
    loop.Post(MakeEvent(kTestClass, 1, 1));
    loop.Post(MakeEvent(kOtherClass, 1, 2));
    LoopEvent e;
    ASSERT_TRUE(loop.TakeMatching([](const LoopEvent& x) { return x.eventClass == kOtherClass; }, e));
    EXPECT_EQ(e.value, 2);
    EXPECT_FALSE(loop.TakeMatching([](const LoopEvent& x) { return x.eventClass == kOtherClass; }, e));
    EXPECT_EQ(loop.Count(), 1u);
}

TEST_F(EventLoopTest, TakeNextTimesOutWhenNothingArrives)
{
    LoopEvent e;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(loop.TakeNext(e, 50));
    // 5 ms of slack for rounding and timer precision. The call after this one, with a time-out of
    // 0, only looks and does not wait.
    EXPECT_GE(ElapsedMs(start), 45);
    EXPECT_FALSE(loop.TakeNext(e, 0));
}

TEST_F(EventLoopTest, PostFromAnotherThreadWakesAWaitAtOnce)
{
    std::thread poster([&] {
        // Gives the main thread time to be waiting already when the event is posted.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        loop.Post(MakeEvent(kTestClass, 1, 7));
    });
    LoopEvent e;
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(loop.TakeNext(e, 10000));
    EXPECT_EQ(e.value, 7);
    // Half the time-out: a wait that noticed the event only when its 10 s ran out would fail here.
    EXPECT_LT(ElapsedMs(start), 5000);
    poster.join();
}

// The older handler is registered with kind 0 and gets events of other kinds too; the newer one
// takes only kind 2. The older records negated values, so seen shows who took what: 1 gives -1,
// while 2 and 3 go to the newer, which returns true and so keeps them from the older.
TEST_F(EventLoopTest, RunDispatchesToNewestMatchingHandlerUntilQuit)
{
    std::vector<int64_t> seen;
    int older = loop.AddHandler(kTestClass, 0, [&](const LoopEvent& e) {
        seen.push_back(-e.value);
        return true;
    });
    int newer = loop.AddHandler(kTestClass, 2, [&](const LoopEvent& e) {
        seen.push_back(e.value);
        if (e.value == 3)
            loop.Quit();
        return true;
    });
    loop.Post(MakeEvent(kTestClass, 1, 1)); // only the older handler takes kind 1
    loop.Post(MakeEvent(kTestClass, 2, 2));
    loop.Post(MakeEvent(kTestClass, 2, 3));
    loop.Post(MakeEvent(kTestClass, 2, 4)); // after the quit: stays queued
    loop.Run();
    EXPECT_EQ(seen, (std::vector<int64_t>{-1, 2, 3}));
    EXPECT_EQ(loop.Count(), 1u);
    loop.RemoveHandler(older);
    loop.RemoveHandler(newer);
    // With both handlers removed, nobody takes the event and Dispatch says so.
    EXPECT_FALSE(loop.Dispatch(MakeEvent(kTestClass, 2, 5)));
}

// The removed timer was due at 10 ms and the loop runs until the one at 60 ms quits it, so it
// would have had time to fire. The 20 ms timer has time for a second round, which must not come.
TEST_F(EventLoopTest, TimersFireOnceAndRemovedTimersNever)
{
    int fired = 0;
    int removedFired = 0;
    unsigned removed = loop.AddTimer(10, [&] { ++removedFired; });
    loop.AddTimer(20, [&] { ++fired; });
    loop.AddTimer(60, [&] { loop.Quit(); });
    EXPECT_TRUE(loop.RemoveSource(removed));
    loop.Run();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(removedFired, 0);
}

TEST_F(EventLoopTest, ReadableDescriptorRunsItsWatch)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    int calls = 0;
    unsigned watch = loop.WatchReadable(fds[0], [&] {
        char c;
        // The byte has to be read, or the descriptor would stay readable and the watch would be
        // due again.
        ASSERT_EQ(read(fds[0], &c, 1), 1);
        ++calls;
        loop.Quit();
    });
    std::thread writer([&] { ASSERT_EQ(write(fds[1], "x", 1), 1); });
    loop.Run();
    writer.join();
    EXPECT_EQ(calls, 1);
    // Unlike a timer that has fired, the watch is still registered after its call. It is removed
    // before the descriptors are closed, as their numbers can be reused.
    EXPECT_TRUE(loop.RemoveSource(watch));
    close(fds[0]);
    close(fds[1]);
}

namespace {
// Uses QuitFromSignal and not Quit, because a signal handler may only do what is
// async-signal-safe.
void QuitOnSignal(int)
{
    EventLoop::Main().QuitFromSignal();
}
} // namespace

TEST_F(EventLoopTest, SignalHandlerEndsTheLoopCleanly)
{
    struct sigaction action = {};
    struct sigaction previous = {};
    action.sa_handler = QuitOnSignal;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGTERM, &action, &previous), 0);
    // Raised from a timer, so the signal arrives on the loop's own thread while Run is active.
    loop.AddTimer(5, [] { raise(SIGTERM); });
    loop.Run(); // returns only through the signal
    // Puts the earlier handling of SIGTERM back for the rest of the process.
    sigaction(SIGTERM, &previous, nullptr);
    SUCCEED();
}

// A Quit made while no Run is active is not lost: it stays pending, the next Run returns at once
// because of it, and only then is it cleared, so a later Run is not cut short.
TEST_F(EventLoopTest, APendingQuitIsVisibleUntilARunConsumesIt)
{
    EXPECT_EQ(EventLoop::Existing(), &loop);
    EXPECT_FALSE(loop.IsQuitRequested());
    loop.Quit();
    EXPECT_TRUE(loop.IsQuitRequested());
    EXPECT_FALSE(loop.IsRunning());
    loop.Run(); // ends at once
    EXPECT_FALSE(loop.IsQuitRequested());
}

TEST_F(EventLoopTest, ABurstPostedOnTheLoopsThreadIsServedInAFewTurns)
{
    constexpr int kBurst = 200;
    std::vector<int64_t> seen;
    // Kind 0 again, so this one handler gets both the starting event of kind 1 and the 200 events
    // of kind 2 it posts itself. Value 199, the last of them, ends the run.
    int handler = loop.AddHandler(kOtherClass, 0, [&](const LoopEvent& e) {
        if (e.kind == 1) {
            // A frame's worth of repaint requests, posted from a handler.
            for (int i = 0; i < kBurst; ++i)
                loop.Post(MakeEvent(kOtherClass, 2, i));
        } else {
            seen.push_back(e.value);
            if (e.value == kBurst - 1)
                loop.Quit();
        }
        return true;
    });
    loop.Post(MakeEvent(kOtherClass, 1, 0));
    // Turns keeps counting across tests, so only the difference says anything about this run.
    const uint64_t before = loop.Turns();
    loop.Run();
    const uint64_t turns = loop.Turns() - before;
    loop.RemoveHandler(handler);
    ASSERT_EQ(seen.size(), size_t(kBurst));
    for (int i = 0; i < kBurst; ++i)
        EXPECT_EQ(seen[size_t(i)], i);
    // One turn for the first event, one for the burst, and a few spare for
    // whatever else the context serves meanwhile; not one per event.
    EXPECT_LT(turns, 20u);
}

TEST_F(EventLoopTest, AnEventPostedByATimerOnTheLoopsThreadIsServedWithoutAnotherWakeUp)
{
    bool served = false;
    int handler = loop.AddHandler(kOtherClass, 3, [&](const LoopEvent&) {
        served = true;
        loop.Quit();
        return true;
    });
    // Nothing else would wake the loop before the guard, a minute later.
    const unsigned guard = loop.AddTimer(60000, [&] { loop.Quit(); });
    loop.AddTimer(5, [&] { loop.Post(MakeEvent(kOtherClass, 3, 0)); });
    const auto start = std::chrono::steady_clock::now();
    loop.Run();
    loop.RemoveSource(guard);
    loop.RemoveHandler(handler);
    EXPECT_TRUE(served);
    // The loop ends either by the served event or by the guard at 60 s; staying under 30 s shows
    // it was not the guard.
    EXPECT_LT(ElapsedMs(start), 30000);
}

TEST_F(EventLoopTest, WhatATimerPostsIsServedInTheTimersOwnTurnInOrder)
{
    // A tick's repaint requests reach the toolkit without the loop turning
    // once more first.
    std::vector<int64_t> seen;
    // The turn in which the timer fired and the one in which the handler last ran. Equal numbers
    // mean that both events were served before the loop turned again.
    uint64_t firedAt = 0, lastServedAt = 0;
    int handler = loop.AddHandler(kOtherClass, 5, [&](const LoopEvent& e) {
        seen.push_back(e.value);
        lastServedAt = loop.Turns();
        if (e.value == 2)
            loop.Quit();
        return true;
    });
    const unsigned guard = loop.AddTimer(60000, [&] { loop.Quit(); });
    loop.AddTimer(5, [&] {
        firedAt = loop.Turns();
        loop.Post(MakeEvent(kOtherClass, 5, 1));
        loop.Post(MakeEvent(kOtherClass, 5, 2));
    });
    loop.Run();
    loop.RemoveSource(guard);
    loop.RemoveHandler(handler);
    EXPECT_EQ(seen, (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(lastServedAt, firedAt) << "the timer's events waited for another turn";

    // The main thread taking events itself still gets what a timer posts.
    loop.AddTimer(5, [&] { loop.Post(MakeEvent(kOtherClass, 6, 7)); });
    LoopEvent taken;
    // No handler is registered for kind 6. The timer has to run inside TakeNext's own wait, and
    // its event is then returned to the caller.
    ASSERT_TRUE(loop.TakeNext(taken, 5000));
    EXPECT_EQ(taken.kind, 6u);
    EXPECT_EQ(taken.value, 7);
}

// Four events are queued before Run. The handler quits at value 1, so 2 and 3 must not reach it
// although they were ready at the same time.
TEST_F(EventLoopTest, AQuitInsideABatchLeavesTheRestQueued)
{
    std::vector<int64_t> seen;
    int handler = loop.AddHandler(kOtherClass, 4, [&](const LoopEvent& e) {
        seen.push_back(e.value);
        if (e.value == 1)
            loop.Quit();
        return true;
    });
    for (int i = 0; i < 4; ++i)
        loop.Post(MakeEvent(kOtherClass, 4, i));
    loop.Run();
    loop.RemoveHandler(handler);
    EXPECT_EQ(seen, (std::vector<int64_t>{0, 1}));
    EXPECT_EQ(loop.Count(), 2u);
}

// Events no handler takes go to their class's disposer (once each); handled
// events and events of other classes never do.
TEST_F(EventLoopTest, AnEventNoHandlerTakesGoesToItsDisposerOnce)
{
    // Static, so the disposer can use it without a capture; cleared because the list outlives one
    // run of the test.
    static std::vector<int64_t> disposed;
    disposed.clear();
    constexpr uint32_t kOwningClass = FourCC("Ownd");
    // A class used by this test alone, since the disposer stays set afterwards.
    loop.SetDisposer(kOwningClass, 1, [](LoopEvent& e) { disposed.push_back(e.value); });
    // Takes only value 10. For 11 it is called but returns false, which counts as not handled.
    const int id = loop.AddHandler(kOwningClass, 1, [](const LoopEvent& e) { return e.value == 10; });

    EXPECT_TRUE(loop.Dispatch(MakeEvent(kOwningClass, 1, 10))); // handled
    EXPECT_FALSE(loop.Dispatch(MakeEvent(kOwningClass, 1, 11))); // declined by the handler
    loop.RemoveHandler(id);
    EXPECT_FALSE(loop.Dispatch(MakeEvent(kOwningClass, 1, 12))); // no handler at all
    EXPECT_FALSE(loop.Dispatch(MakeEvent(kOwningClass, 2, 13))); // another kind
    EXPECT_FALSE(loop.Dispatch(MakeEvent(kOtherClass, 1, 14))); // another class
    EXPECT_EQ(disposed, (std::vector<int64_t> { 11, 12 }));
}

// Handlers change the list while an event is handed round: one removes
// itself and an older one and adds many (the list grows under it) and still
// reads what it holds afterwards; a nested dispatch runs meanwhile. The
// removed older one is not called, not even for this event; the added ones
// wait for the next event; the oldest still gets it.
TEST_F(EventLoopTest, HandlersAddedOrRemovedDuringADispatchTakeEffectSafely)
{
    std::vector<std::string> seen;
    std::vector<int> added;
    const int oldest = loop.AddHandler(kTestClass, 0, [&](const LoopEvent& e) {
        seen.push_back("oldest " + std::to_string(e.value));
        return false;
    });
    const int older = loop.AddHandler(kTestClass, 0, [&](const LoopEvent& e) {
        seen.push_back("older " + std::to_string(e.value));
        return false;
    });
    // Captured by reference below, since the handler needs its own id and that is known only once
    // AddHandler has returned.
    int changer = 0;
    const std::string name(64, 'c'); // held on the heap: freed early, a read below would be caught
    // name is captured by copy and so lives inside the handler itself. The handler removes itself
    // first and reads name last, so its captures must survive until the call returns.
    changer = loop.AddHandler(kTestClass, 0, [&, name](const LoopEvent& e) {
        loop.RemoveHandler(changer);
        loop.RemoveHandler(older);
        for (int i = 0; i < 100; ++i)
            added.push_back(loop.AddHandler(kTestClass, 0, [&seen, i](const LoopEvent& later) {
                // All 100 added handlers decline, and only the last one records, which keeps seen
                // short.
                if (i == 99)
                    seen.push_back("added " + std::to_string(later.value));
                return false;
            }));
        EXPECT_FALSE(loop.Dispatch(MakeEvent(kOtherClass, 1, 0))); // nested, taken by none
        seen.push_back(name.substr(0, 1) + " " + std::to_string(e.value));
        return false;
    });

    EXPECT_FALSE(loop.Dispatch(MakeEvent(kTestClass, 1, 1)));
    EXPECT_FALSE(loop.Dispatch(MakeEvent(kTestClass, 1, 2)));
    // Event 1 goes to the changer and then to the oldest, as the older one was removed in between.
    // Event 2 reaches the added handlers first, because they are newer, and then the oldest.
    EXPECT_EQ(seen, (std::vector<std::string> { "c 1", "oldest 1", "added 2", "oldest 2" }));
    for (int id : added)
        loop.RemoveHandler(id);
    loop.RemoveHandler(oldest);
    loop.RemoveHandler(older); // already gone: nothing happens
    EXPECT_FALSE(loop.Dispatch(MakeEvent(kTestClass, 1, 3)));
    EXPECT_EQ(seen.size(), 4u);
}
