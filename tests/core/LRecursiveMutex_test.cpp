// Both kinds of the recursive mutex: re-entered by the thread that holds it,
// and held off from every other thread until it is let go as often.
#include "LRecursiveMutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(RecursiveMutex, EitherProtocolIsReenteredByItsHolderAndExcludesOthers)
{
    for (const LRecursiveMutex::Protocol protocol : {LRecursiveMutex::kPlain, LRecursiveMutex::kPriorityInheriting}) {
        SCOPED_TRACE(protocol == LRecursiveMutex::kPlain ? "plain" : "priority inheriting");
        LRecursiveMutex mutex(protocol);
        mutex.Lock();
        ASSERT_TRUE(mutex.TryLock()) << "the holder enters again";
        std::atomic<bool> otherGotIt {true};
        std::thread([&] { otherGotIt = mutex.TryLock(); }).join();
        EXPECT_FALSE(otherGotIt.load());
        mutex.Unlock();
        std::thread([&] { otherGotIt = mutex.TryLock(); }).join();
        EXPECT_FALSE(otherGotIt.load()) << "still held once";
        mutex.Unlock();
        std::thread([&] {
            otherGotIt = mutex.TryLock();
            if (otherGotIt)
                mutex.Unlock();
        }).join();
        EXPECT_TRUE(otherGotIt.load());
    }
}
