// One-shot timers per handler and id, their suspension during start-up, and
// messages sent and posted between windows, with targets that go away.
#include "LInterWinMessageHandler.h"
#include "LTimerHandler.h"
#include "LWindow.h"
#include "EventLoop.h"
#include "support/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Every firing, of every handler, in order.
struct Firing {
    std::string handler;
    int id;
    int64_t atMs;
};
std::vector<Firing>& Firings()
{
    static std::vector<Firing> firings;
    return firings;
}

class RecordingTimers : public LTimerHandler {
public:
    explicit RecordingTimers(std::string name) : name(std::move(name)) { }
    void EvTimer(int id) override
    {
        Firings().push_back({ name, id, MonotonicMs() });
        if (rearmEveryMs > 0 && ++rearms < 3)
            TimerSet(id, rearmEveryMs);
    }
    std::string name;
    unsigned rearmEveryMs = 0;
    int rearms = 0;
};

// A plain GLib timeout that the loop runs beside ours, to bound waits.
bool WaitForMs(int ms)
{
    const int64_t until = MonotonicMs() + ms;
    return RunLoopUntil([&] { return MonotonicMs() >= until; }, ms + 1000);
}

class WindowTimers : public ::testing::Test {
protected:
    void SetUp() override
    {
        Firings().clear();
        LTimerHandler::Enable(true);
    }
    void TearDown() override { LTimerHandler::Enable(true); }
};

TEST_F(WindowTimers, SettingATimerTwiceFiresItOnceCountedFromTheSecondCall)
{
    RecordingTimers timers("a");
    timers.TimerSet(7, 40);
    // The loop does not run here, so the first setting cannot fire meanwhile.
    const int64_t spinUntil = MonotonicMs() + 30;
    while (MonotonicMs() < spinUntil) {
    }
    const int64_t second = MonotonicMs();
    timers.TimerSet(7, 40);
    ASSERT_TRUE(RunLoopUntil([] { return !Firings().empty(); }));
    EXPECT_GE(Firings()[0].atMs - second, 39);
    EXPECT_TRUE(WaitForMs(120));
    EXPECT_EQ(Firings().size(), 1u) << "a timer not re-armed fires once";
}

TEST_F(WindowTimers, NegativeIdsAreIgnoredAndRearmingFromEvTimerRepeats)
{
    RecordingTimers ignored("neg");
    ignored.TimerSet(-1, 1);
    RecordingTimers periodic("p");
    periodic.rearmEveryMs = 5;
    periodic.TimerSet(3, 5);
    ASSERT_TRUE(RunLoopUntil([] { return Firings().size() >= 3; }));
    EXPECT_TRUE(WaitForMs(40));
    ASSERT_EQ(Firings().size(), 3u);
    for (const Firing& f : Firings())
        EXPECT_EQ(f.handler, "p");
}

TEST_F(WindowTimers, SuspendedRequestsResumeInRequestOrder)
{
    RecordingTimers a("a"), b("b"), c("c");
    LTimerHandler::Enable(false);
    a.TimerSet(1, 10);
    b.TimerSet(1, 10); // another handler, same id: both fire
    a.TimerSet(1, 5000); // a duplicate: the first delay stands
    c.TimerSet(2, 10);
    c.TimerReset(2); // reset while queued: never fires
    c.TimerSet(4, 10);
    EXPECT_TRUE(WaitForMs(50));
    EXPECT_TRUE(Firings().empty()) << "nothing is installed while suspended";
    const int64_t resumed = MonotonicMs();
    LTimerHandler::Enable(true);
    ASSERT_TRUE(RunLoopUntil([] { return Firings().size() >= 3; }, 3000));
    EXPECT_TRUE(WaitForMs(60));
    ASSERT_EQ(Firings().size(), 3u);
    EXPECT_EQ(Firings()[0].handler, "a");
    EXPECT_EQ(Firings()[1].handler, "b");
    EXPECT_EQ(Firings()[2].handler, "c");
    EXPECT_EQ(Firings()[2].id, 4);
    for (const Firing& f : Firings())
        EXPECT_GE(f.atMs - resumed, 9) << "delays count from the resume";
}

TEST_F(WindowTimers, ResetAndDestroyedHandlersNeverFire)
{
    RecordingTimers reset("reset");
    reset.TimerSet(1, 10);
    reset.TimerReset(1);
    {
        RecordingTimers gone("gone");
        gone.TimerSet(1, 10);
    } // its timer goes with it: no late callback reaches freed memory
    RecordingTimers destroyed("destroyed");
    destroyed.TimerSet(1, 10);
    destroyed.TimerDestroy();
    destroyed.TimerSet(2, 10); // refused from now on
    EXPECT_TRUE(WaitForMs(60));
    EXPECT_TRUE(Firings().empty());
}

// One turn of the loop, bounded by a plain GLib timeout: true when the turn
// ended for that timeout, false when something else woke the loop first.
bool TurnLastsUntilItsTimeout(int ms)
{
    platform::EventLoop& loop = platform::EventLoop::Main();
    bool expired = false;
    const unsigned guard = loop.AddTimer(uint32_t(ms), [&expired] { expired = true; });
    loop.IterateOnce(true);
    if (!expired)
        loop.RemoveSource(guard);
    return expired;
}

// A timer armed, re-armed or fired on the main thread is seen by the loop
// before it waits again, so none of these wakes it for a turn that serves
// nothing (a level meter re-arms its hold tick with every frame it draws).
TEST_F(WindowTimers, ArmingOrFiringATimerCostsTheLoopNoTurnOfItsOwn)
{
    platform::EventLoop& loop = platform::EventLoop::Main();
    while (loop.IterateOnce(false)) {
    }
    RecordingTimers timers("t");
    int woken = 0;
    for (int round = 0; round < 10; ++round) {
        timers.TimerSet(1, 5000); // armed, then moved later each round
        woken += TurnLastsUntilItsTimeout(20) ? 0 : 1;
    }
    EXPECT_LE(woken, 2) << "arming the timer woke the loop " << woken << " times in 10 turns";

    woken = 0;
    for (int round = 0; round < 5; ++round) {
        timers.TimerSet(2, 1);
        const size_t before = Firings().size();
        ASSERT_TRUE(RunLoopUntil([&] { return Firings().size() > before; }));
        woken += TurnLastsUntilItsTimeout(20) ? 0 : 1;
    }
    EXPECT_LE(woken, 1) << "a firing woke the loop again " << woken << " times in 5";
}

class MessageWindow : public LWindow, public LInterWinMessageHandler {
public:
    explicit MessageWindow(std::vector<std::string>* log) : log(log) { }
    void EvInterWinMessage(int id, long a, long b) override
    {
        log->push_back("m" + std::to_string(id) + ":" + std::to_string(a) + "," + std::to_string(b));
    }
    void Command(int id, int) override { log->push_back("c" + std::to_string(id)); }
    std::vector<std::string>* log;
};

TEST_F(WindowTimers, SentMessagesRunBeforeReturnPostedOnesInPostingOrder)
{
    REQUIRE_GUI();
    std::vector<std::string> log;
    MessageWindow window(&log);
    ASSERT_TRUE(window.CreateResizableModelessWindow(100, 100));
    window.SendInterWinMessage(1, 2, 3);
    EXPECT_TRUE(log.empty()) << "a window that declared no message receives none";
    window.HandleInterWinMessage(window, 5);
    window.HandleInterWinMessage(window, 6);
    window.SendInterWinMessage(9, -1, 1L << 40); // never declared, still delivered
    EXPECT_EQ(log, std::vector<std::string>{ "m9:-1,1099511627776" });
    log.clear();
    window.PostInterWinMessage(1, 10, 11);
    window.PostCommand(2);
    window.PostInterWinMessage(3, 30, 31);
    EXPECT_TRUE(log.empty()) << "posted ones wait for the loop";
    ASSERT_TRUE(RunLoopUntil([&] { return log.size() >= 3; }));
    EXPECT_EQ(log, (std::vector<std::string>{ "m1:10,11", "c2", "m3:30,31" }));
}

// Records whether each message came posted; message 1 sends 2 on.
class PostedFlagWindow : public LWindow, public LInterWinMessageHandler {
public:
    void EvInterWinMessage(int id, long, long) override
    {
        log.push_back(std::to_string(id) + (LWindow::IsDeliveringPostedMessage() ? "posted" : "sent"));
        if (id == 1)
            SendInterWinMessage(2, 0, 0);
    }
    std::vector<std::string> log;
};

TEST_F(WindowTimers, AMessageKnowsWhetherItCamePosted)
{
    REQUIRE_GUI();
    PostedFlagWindow window;
    ASSERT_TRUE(window.CreateResizableModelessWindow(100, 100));
    window.HandleInterWinMessage(window, 1);
    window.SendInterWinMessage(1, 0, 0);
    window.PostInterWinMessage(1, 0, 0);
    window.PostInterWinMessage(3, 0, 0);
    ASSERT_TRUE(RunLoopUntil([&] { return window.log.size() >= 5; }));
    EXPECT_EQ(window.log, (std::vector<std::string>{ "1sent", "2sent", "1posted", "2sent", "3posted" }));
    EXPECT_FALSE(LWindow::IsDeliveringPostedMessage());
}

TEST_F(WindowTimers, PostedThenDestroyedTargetReceivesNothing)
{
    REQUIRE_GUI();
    std::vector<std::string> log;
    auto window = std::make_unique<MessageWindow>(&log);
    ASSERT_TRUE(window->CreateResizableModelessWindow(100, 100));
    window->HandleInterWinMessage(*window, 1);
    window->PostInterWinMessage(1, 1, 1);
    window->PostCommand(2);
    window.reset();
    // A later window must not be mistaken for the one that went.
    MessageWindow later(&log);
    ASSERT_TRUE(later.CreateResizableModelessWindow(100, 100));
    later.HandleInterWinMessage(later, 1);
    ASSERT_TRUE(RunLoopUntil([] { return platform::EventLoop::Main().Count() == 0; }));
    EXPECT_TRUE(log.empty());
}

} // namespace
