/*
 * Checks that objects handed to LFreeBehind are destroyed on another thread, in the order they
 * came, and that Wait and the destructor return after the last one is gone. The objects write
 * their number and thread into a shared log when they die, or hold their destructor open at a
 * gate.
 */
#include "LFreeBehind.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Notes, when freed, on which thread and in which turn it was.
struct Noted {
    struct Log {
        std::mutex lock;
        std::vector<std::pair<int, std::thread::id>> freed;
    };
    Noted(Log& l, int n) : log(l), number(n) { }
    ~Noted()
    {
        std::lock_guard<std::mutex> guard(log.lock);
        log.freed.emplace_back(number, std::this_thread::get_id());
    }
    Log& log;
    int number;
};

TEST(FreeBehind, HandedObjectsAreFreedOnAnotherThreadInTurnAndWaitSeesThemAllGone)
{
    Noted::Log log;
    // Declared after the log, so it is destroyed first and the log outlives the objects that write
    // to it.
    LFreeBehind behind;
    constexpr int kCount = 200;
    for (int i = 0; i < kCount; ++i)
        behind.Free(std::make_unique<Noted>(log, i));
    behind.Free(std::unique_ptr<Noted>());
    // Must come before the log is locked: the destructors need that lock, and waiting while
    // holding it would block for good.
    behind.Wait();
    std::lock_guard<std::mutex> guard(log.lock);
    ASSERT_EQ(log.freed.size(), std::size_t(kCount));
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(log.freed[std::size_t(i)].first, i);
        EXPECT_NE(log.freed[std::size_t(i)].second, std::this_thread::get_id()) << "object " << i;
    }
}

// One whose destructor holds until the test lets it go.
struct Gated {
    Gated(std::shared_future<void> g, std::promise<void>& s) : gate(std::move(g)), started(s) { }
    ~Gated()
    {
        started.set_value();
        gate.wait();
    }
    std::shared_future<void> gate;
    std::promise<void>& started;
};

TEST(FreeBehind, AHandOverNeverWaitsForAFreeUnderWay)
{
    Noted::Log log;
    std::promise<void> open, started;
    LFreeBehind behind;
    behind.Free(std::make_unique<Gated>(open.get_future().share(), started));
    started.get_future().wait();
    // The first free is under way and holds: this returns all the same.
    behind.Free(std::make_unique<Noted>(log, 1));
    // The gate has to open before Wait, which would otherwise wait for a destructor that cannot
    // finish.
    open.set_value();
    behind.Wait();
    std::lock_guard<std::mutex> guard(log.lock);
    EXPECT_EQ(log.freed.size(), 1u);
}

TEST(FreeBehind, ItsEndFreesWhatIsStillWaiting)
{
    Noted::Log log;
    {
        LFreeBehind behind;
        for (int i = 0; i < 50; ++i)
            behind.Free(std::make_unique<Noted>(log, i));
    }
    std::lock_guard<std::mutex> guard(log.lock);
    EXPECT_EQ(log.freed.size(), 50u);
}

} // namespace
