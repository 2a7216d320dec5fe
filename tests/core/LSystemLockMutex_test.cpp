#include "LSystemLockMutex.h"

#include "ProcessTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(LSystemLockMutex, KeyFromName)
{
    struct Case {
        const char* name;
        int32_t key;
    };
    const Case cases[] = {
        { "", 11223 },
        { "A", 11223 * 32 + 65 },
        { "ab", (11223 * 32 + 97) * 32 + 98 },
        { "\xff", 11223 * 32 - 1 }, // bytes count as signed chars
        // Eight characters push the seed out of 32 bits; these cancel to 0, which becomes 1.
        { "\x01\xe0\x01\xe0\x01\xe0\x01\xe0", 1 },
        // Only the last seven characters count: such names share one lock.
        { "another component", LSystemLockMutex::KeyFromName("component") },
    };
    for (const Case& c : cases)
        EXPECT_EQ(LSystemLockMutex::KeyFromName(c.name), c.key) << c.name;
}

class LSystemLockMutexTest : public ::testing::Test {
protected:
    // A lock that is never given back would hang the test: end it instead.
    void SetUp() override { alarm(60); }
    void TearDown() override { alarm(0); }

    TemporaryFolder m_runtime;
    ScopedEnvironment m_environment { "XDG_RUNTIME_DIR", m_runtime.Path().c_str() };

    // A child process that takes the lock, says so on a pipe, and then holds
    // it until it is killed.
    pid_t StartHolder(int* saidLocked)
    {
        int report[2];
        if (pipe(report) != 0)
            return -1;
        pid_t child = fork();
        if (child == 0) {
            close(report[0]);
            LSystemLockMutex lock("component");
            lock.LockForever();
            const char locked = 'L';
            if (write(report[1], &locked, 1) != 1)
                _exit(1);
            for (;;)
                pause();
        }
        close(report[1]);
        *saidLocked = report[0];
        return child;
    }

    // Whether a new process gets the lock named name within waitMs. The wait
    // runs in a child, so a lock that is never given back fails the test
    // with a message instead of hanging it.
    static bool LockedWithin(const char* name, int waitMs)
    {
        int report[2];
        if (pipe(report) != 0)
            return false;
        const pid_t child = fork();
        if (child == 0) {
            close(report[0]);
            LSystemLockMutex lock(name);
            lock.LockForever();
            const char locked = 'L';
            _exit(write(report[1], &locked, 1) == 1 ? 0 : 1);
        }
        close(report[1]);
        pollfd said {report[0], POLLIN, 0};
        char locked = 0;
        const bool got = poll(&said, 1, waitMs) == 1 && read(report[0], &locked, 1) == 1 && locked == 'L';
        close(report[0]);
        if (!got)
            kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return got;
    }
    static constexpr int kLockWaitMs = 10000; // generous for a loaded machine; a working lock takes microseconds
};

TEST_F(LSystemLockMutexTest, SecondHolderWaitsUntilTheFirstReleases)
{
    auto lock = std::make_unique<LSystemLockMutex>("component");
    ASSERT_TRUE(lock->IsUsable());
    lock->LockForever();

    int report[2];
    ASSERT_EQ(pipe(report), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(report[0]);
        LSystemLockMutex second("component");
        second.LockForever();
        const char locked = 'L';
        _exit(write(report[1], &locked, 1) == 1 ? 0 : 1);
    }
    close(report[1]);
    // While we hold it the child cannot get it, however long we look.
    pollfd said { report[0], POLLIN, 0 };
    EXPECT_EQ(poll(&said, 1, 200), 0) << "the second process got a held lock";

    lock.reset(); // releases
    char locked = 0;
    const bool taken = poll(&said, 1, kLockWaitMs) == 1;
    if (!taken) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    ASSERT_TRUE(taken) << "the released lock was not taken within " << kLockWaitMs << " ms";
    EXPECT_EQ(read(report[0], &locked, 1), 1);
    EXPECT_EQ(locked, 'L');
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    close(report[0]);
}

TEST_F(LSystemLockMutexTest, LockOfAKilledHolderIsFreeAgain)
{
    int saidLocked = -1;
    pid_t holder = StartHolder(&saidLocked);
    ASSERT_GT(holder, 0);
    char locked = 0;
    ASSERT_EQ(read(saidLocked, &locked, 1), 1);
    close(saidLocked);

    kill(holder, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, 0), holder);

    EXPECT_TRUE(LockedWithin("component", kLockWaitMs))
        << "the lock of a killed holder was not free within " << kLockWaitMs << " ms";
}

TEST_F(LSystemLockMutexTest, DifferentNamesDoNotExcludeEachOther)
{
    int saidLocked = -1;
    pid_t holder = StartHolder(&saidLocked);
    ASSERT_GT(holder, 0);
    char locked = 0;
    ASSERT_EQ(read(saidLocked, &locked, 1), 1);
    close(saidLocked);

    EXPECT_TRUE(LockedWithin("decoder", kLockWaitMs)) << "a lock of another name was not free within "
                                                       << kLockWaitMs << " ms";
    EXPECT_FALSE(LockedWithin("component", 200)) << "a held lock was taken";
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
}

TEST(LSystemLockMutex, WithoutALockFileTheWorkRunsUnguarded)
{
    ScopedEnvironment environment("XDG_RUNTIME_DIR", "/nonexistent/runtime");
    LSystemLockMutex lock("component");
    EXPECT_FALSE(lock.IsUsable());
    lock.LockForever(); // returns at once
}
