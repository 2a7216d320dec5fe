/*
 * Tests a flag kept in a pipe, which threads set, reset and wait on, and a group that waits on
 * several flags at once. A reference taken from a signal object, or built from two descriptors,
 * acts on the same pipe as its source, and a group accepts objects and references alike. Waits
 * return true for a set flag and false when time runs out, and leave the flag as it was, so only
 * Reset clears it. Several tests wait without limit on a flag already set, so a failure there can
 * show up as a hang.
 */
#include "LSignalObject.h"
#include "LSignalObjectGroup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <pthread.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

TEST(LSignalObject, StartsUnset)
{
    LSignalObject signal;
    ASSERT_TRUE(signal.IsValid());
    EXPECT_FALSE(signal.IsSignaled());
}

TEST(LSignalObject, SetTwiceResetOnceLeavesItUnset)
{
    LSignalObject signal;
    signal.Set();
    // The second call must not count: one Reset has to undo both.
    signal.Set();
    signal.Reset();
    EXPECT_FALSE(signal.IsSignaled());
}

TEST(LSignalObject, WaitingDoesNotClearIt)
{
    LSignalObject signal;
    signal.Set();
    EXPECT_TRUE(signal.WaitSignal(0));
    EXPECT_TRUE(signal.WaitSignal(kWaitForeverMs));
    EXPECT_TRUE(signal.IsSignaled());
}

TEST(LSignalObject, UnsetSignalWithNoTimeReturnsFalse)
{
    LSignalObject signal;
    EXPECT_FALSE(signal.WaitSignal(0));
    EXPECT_FALSE(signal.WaitSignal(5));
}

TEST(LSignalObject, CopiesOfTheReferenceShareOneState)
{
    LSignalObject signal;
    LSignalObjectRef copy = signal;
    // Set through the copy and reset through the original, so sharing is checked in both
    // directions.
    copy.Set();
    EXPECT_TRUE(signal.IsSignaled());
    signal.Reset();
    EXPECT_FALSE(copy.IsSignaled());
}

TEST(LSignalObject, SettingAFullPipeIsHarmless)
{
    LSignalObject signal;
    // A Linux pipe holds 65536 bytes by default, so at one byte per call the last 4464 calls would
    // find it full. Nothing reads meanwhile, so a Set that blocked would hang here.
    for (int i = 0; i < 70000; ++i) // more bytes than a pipe holds
        signal.Set();
    EXPECT_TRUE(signal.IsSignaled());
    signal.Reset();
    EXPECT_FALSE(signal.IsSignaled());
}

TEST(LSignalObject, EndsAreNonBlockingAndCloseOnExec)
{
    LSignalObject signal;
    for (int descriptor : { signal.GetReadDescriptor(), signal.GetWriteDescriptor() }) {
        // Status flags and descriptor flags are separate sets, hence the two fcntl commands.
        // Close-on-exec keeps a program started by exec from holding the pipe open.
        EXPECT_TRUE(fcntl(descriptor, F_GETFL) & O_NONBLOCK);
        EXPECT_TRUE(fcntl(descriptor, F_GETFD) & FD_CLOEXEC);
    }
}

TEST(LSignalObject, SetFromAnotherThreadEndsAWaitWithoutLimit)
{
    LSignalObject signal;
    // The lambda is not mutable, so its captured reference is const and Set must be callable on
    // it. Whether Set runs before or during the wait makes no difference, because the flag stays
    // set.
    std::thread setter([ref = LSignalObjectRef(signal)] { ref.Set(); });
    EXPECT_TRUE(signal.WaitSignal(kWaitForeverMs));
    setter.join();
}

TEST(LSignalObject, WaitSignalDualSeesEitherSignal)
{
    struct Case {
        bool firstSet, secondSet, expected;
    };
    for (const Case& c : { Case { false, false, false }, Case { true, false, true }, Case { false, true, true },
                           Case { true, true, true } }) {
        // A fresh pair for each row, so nothing set in one case carries over to the next.
        LSignalObject first, second;
        if (c.firstSet)
            first.Set();
        if (c.secondSet)
            second.Set();
        EXPECT_EQ(first.WaitSignalDual(second, 0), c.expected) << c.firstSet << c.secondSet;
    }
}

TEST(LSignalObject, ReferenceWithoutPipeFailsAtOnceInsteadOfBlocking)
{
    LSignalObjectRef none;
    none.Set();
    none.Reset();
    // Without a pipe nobody can ever set the flag, so waiting for it would never end.
    EXPECT_FALSE(none.WaitSignal(kWaitForeverMs));
    LSignalObjectGroup group;
    group.Add(none);
    EXPECT_EQ(group.GetCount(), 0);
}

// Start-up raises the open-file limit to 4096, so signal objects can get
// descriptors past the 1024 that a select() bit set holds.
TEST(LSignalObject, DescriptorsAbove1023Work)
{
    rlimit limit {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    // An unprivileged process can raise its soft limit only as far as the hard one. 2100 leaves
    // room for the two duplicates numbered from 2000.
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < 2100)
        GTEST_SKIP() << "hard open-file limit too low";
    if (limit.rlim_cur < 2100) {
        limit.rlim_cur = 2100;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    }
    LSignalObject low;
    // F_DUPFD_CLOEXEC returns the lowest free descriptor at or above 2000. The duplicate refers to
    // the same pipe, which is why setting high also shows in low.
    const int readHigh = fcntl(low.GetReadDescriptor(), F_DUPFD_CLOEXEC, 2000);
    const int writeHigh = fcntl(low.GetWriteDescriptor(), F_DUPFD_CLOEXEC, 2000);
    ASSERT_GE(readHigh, 2000);
    ASSERT_GE(writeHigh, 2000);
    LSignalObjectRef high(readHigh, writeHigh);

    EXPECT_FALSE(high.WaitSignal(0));
    LSignalObjectGroup group;
    group.Add(high);
    EXPECT_FALSE(group.Select(0));
    high.Set();
    EXPECT_TRUE(high.WaitSignal(0));
    EXPECT_TRUE(group.Select(kWaitForeverMs));
    EXPECT_TRUE(low.IsSignaled());
    close(readHigh);
    close(writeHigh);
}

// A handler receives only the signal number, so the count is static. It is atomic because the
// handler runs on the waiting thread while the test reads it.
static std::atomic<int> gInterruptions { 0 };
static void CountInterruption(int)
{
    ++gInterruptions;
}

// A signal handler that interrupts a wait must not make the wait report a
// signal object as set when it is not: owners go on to free what the thread
// they wait for still uses.
TEST(LSignalObject, InterruptedWaitKeepsWaiting)
{
    struct sigaction action {};
    struct sigaction previous {};
    action.sa_handler = CountInterruption; // no SA_RESTART: poll() fails with EINTR
    sigemptyset(&action.sa_mask);
    // Must come before the first pthread_kill, since the default action of SIGUSR1 ends the
    // process.
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);

    LSignalObject signal, waiting;
    std::atomic<bool> returned { false };
    std::atomic<bool> setWhenReturned { false };
    std::thread waiter([&] {
        waiting.Set();
        bool result = signal.WaitSignal(kWaitForeverMs);
        setWhenReturned = result && signal.IsSignaled();
        returned = true;
    });
    ASSERT_TRUE(waiting.WaitSignal(kWaitForeverMs));
    // The waiter may not have entered its wait yet when it sets waiting, so one interruption could
    // come too early. Up to 20, at least 2 ms apart, spread them over 40 ms or more.
    for (int i = 0; i < 20 && !returned; ++i) {
        pthread_kill(waiter.native_handle(), SIGUSR1);
        usleep(2000);
    }
    EXPECT_GT(gInterruptions.load(), 0);
    EXPECT_FALSE(returned.load()) << "the wait ended without the signal";
    // Only this call may end the wait, and join depends on it.
    signal.Set();
    waiter.join();
    EXPECT_TRUE(setWhenReturned.load());
    sigaction(SIGUSR1, &previous, nullptr);
}

TEST(LSignalObjectGroup, EmptyGroupTimesOut)
{
    LSignalObjectGroup group;
    EXPECT_FALSE(group.IsSignaled());
    EXPECT_FALSE(group.Select(5));
}

TEST(LSignalObjectGroup, SelectSeesAnySetMemberAndLeavesTheGroupAsItWas)
{
    // Held by pointer, so each object keeps its address while the vector grows.
    std::vector<std::unique_ptr<LSignalObject>> signals;
    LSignalObjectGroup group;
    for (int i = 0; i < 5; ++i) {
        signals.push_back(std::make_unique<LSignalObject>());
        group.Add(*signals.back());
    }
    EXPECT_FALSE(group.Select(0));
    for (int i = 0; i < 5; ++i) {
        // One member is set at a time, so each pass shows that this member alone is enough,
        // whatever its position.
        signals[i]->Set();
        EXPECT_TRUE(group.Select(kWaitForeverMs)) << i;
        EXPECT_TRUE(signals[i]->IsSignaled()) << "selecting must not clear member " << i;
        signals[i]->Reset();
        EXPECT_FALSE(group.IsSignaled()) << i;
        EXPECT_EQ(group.GetCount(), 5);
    }
}

TEST(LSignalObjectGroup, IgnoresMembersPast256)
{
    std::vector<std::unique_ptr<LSignalObject>> signals;
    LSignalObjectGroup group;
    // Makes 257 objects with two descriptors each, 514 in all; the validity check stops the test
    // if the process runs out.
    for (int i = 0; i < LSignalObjectGroup::kMaxMembers + 1; ++i) {
        signals.push_back(std::make_unique<LSignalObject>());
        ASSERT_TRUE(signals.back()->IsValid());
        group.Add(*signals.back());
    }
    EXPECT_EQ(group.GetCount(), 256);
    signals.back()->Set(); // the 257th
    EXPECT_FALSE(group.Select(0));
    // Index 255 is the last member kept, so this shows the cut is not one too early.
    signals[255]->Set();
    EXPECT_TRUE(group.Select(0));
}
