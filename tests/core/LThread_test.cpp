#include "LThread.h"
#include "LRealtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A thread whose body the test gives; it stops its thread before its own
// members go away.
class BodyThread : public LThread {
public:
    explicit BodyThread(std::function<void(BodyThread&)> body) : LThread("test"), m_body(std::move(body)) { }
    ~BodyThread() override { StopThreadAndWait(); }

    std::atomic<int> runs { 0 };

protected:
    void ThreadFunction() override
    {
        ++runs;
        m_body(*this);
    }

private:
    std::function<void(BodyThread&)> m_body;
};

// Waits on release (or a stop) and notes the wait result.
struct GatedRun {
    LSignalObject release;
    std::atomic<int> waitResult { -1 };
    BodyThread thread { [this](BodyThread& self) { waitResult = self.ProcessWaitSignal(release, kWaitForeverMs); } };

    void WaitUntilFinished() { ASSERT_TRUE(thread.GetFinishedSignal().WaitSignal(kWaitForeverMs)); }
};

std::atomic<bool> gPlainThreadEnded { false };

// Has no members of its own and makes no virtual call on itself once it has
// said it runs, so the base destructor may stop it.
class PlainThread : public LThread {
public:
    LSignalObjectRef entered;

protected:
    void ThreadFunction() override
    {
        entered.Set();
        while (LThread::ProcessWait(kWaitForeverMs) != kWaitStopped) {
        }
        gPlainThreadEnded = true;
    }
};

int NiceOf(pid_t threadId)
{
    errno = 0;
    return getpriority(PRIO_PROCESS, id_t(threadId));
}

} // namespace

TEST(LThread, StartRunsTheBodyOnceAndSignalsStartAndEnd)
{
    GatedRun run;
    EXPECT_FALSE(run.thread.GetStartedSignal().IsSignaled());
    ASSERT_TRUE(run.thread.Start(LThread::kPriorityJob));
    EXPECT_TRUE(run.thread.GetStartedSignal().IsSignaled());
    EXPECT_TRUE(run.thread.IsRunning());
    EXPECT_GT(run.thread.GetThreadId(), 0);

    run.release.Set();
    run.WaitUntilFinished();
    EXPECT_FALSE(run.thread.IsRunning());
    EXPECT_EQ(run.thread.GetThreadId(), -1);
    EXPECT_EQ(run.waitResult.load(), kWaitSignaled);
    EXPECT_EQ(run.thread.runs.load(), 1);
}

TEST(LThread, StartOnARunningThreadMakesNoSecondThreadAndKeepsThePriority)
{
    GatedRun run;
    ASSERT_TRUE(run.thread.Start(LThread::kPriorityJob));
    EXPECT_TRUE(run.thread.Start(LThread::kPriorityLowest));
    EXPECT_EQ(run.thread.GetPriority(), LThread::kPriorityJob);
    run.release.Set();
    run.WaitUntilFinished();
    EXPECT_EQ(run.thread.runs.load(), 1);
}

TEST(LThread, ConcurrentStartsMakeOneThread)
{
    GatedRun run;
    std::vector<std::thread> starters;
    for (int i = 0; i < 4; ++i)
        starters.emplace_back([&] { EXPECT_TRUE(run.thread.Start(LThread::kPriorityJob)); });
    for (std::thread& starter : starters)
        starter.join();
    run.release.Set();
    run.WaitUntilFinished();
    EXPECT_EQ(run.thread.runs.load(), 1);
}

TEST(LThread, StopRequestEndsTheWaitAndDoesNotCarryIntoTheNextRun)
{
    GatedRun run;
    ASSERT_TRUE(run.thread.Start(LThread::kPriorityJob));
    run.thread.StopThreadSoon();
    run.WaitUntilFinished();
    EXPECT_EQ(run.waitResult.load(), kWaitStopped);
    EXPECT_TRUE(run.thread.IsToStop()); // pending until the next Start

    ASSERT_TRUE(run.thread.Start(LThread::kPriorityJob));
    EXPECT_FALSE(run.thread.IsToStop());
    EXPECT_FALSE(run.thread.GetFinishedSignal().IsSignaled());
    run.release.Set();
    run.WaitUntilFinished();
    EXPECT_EQ(run.waitResult.load(), kWaitSignaled);
    EXPECT_EQ(run.thread.runs.load(), 2);
}

TEST(LThread, RestartRightAfterTheEndRunsAgain)
{
    std::atomic<int> total { 0 };
    BodyThread thread([&](BodyThread&) { ++total; });
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(thread.Start(LThread::kPriorityJob));
    thread.StopThreadAndWait();
    // Each Start either found the previous run still going or started a new one.
    EXPECT_GE(total.load(), 1);
    EXPECT_EQ(total.load(), thread.runs.load());
    EXPECT_FALSE(thread.IsRunning());
}

// The signal and group waits of a thread object, asked from the test thread
// (the waits need no running thread). A stop wins when both are ready.
TEST(LThread, WaitsReportSignalStopAndTimeOut)
{
    struct Case {
        const char* name;
        bool memberSet, stopRequested;
        unsigned ms;
        int expected;
    };
    const Case cases[] = {
        { "member set", true, false, kWaitForeverMs, kWaitSignaled },
        { "stop requested", false, true, kWaitForeverMs, kWaitStopped },
        { "both: stop wins", true, true, kWaitForeverMs, kWaitStopped },
        { "nothing, no time", false, false, 0, kWaitTimedOut },
        { "nothing, 20 ms", false, false, 20, kWaitTimedOut },
    };
    for (const Case& c : cases) {
        BodyThread thread([](BodyThread&) {});
        LSignalObject signal;
        LSignalObject others[3];
        LSignalObjectGroup group;
        for (LSignalObject& other : others)
            group.Add(other);
        group.Add(signal);
        if (c.memberSet)
            signal.Set();
        if (c.stopRequested)
            thread.StopThreadSoon();
        EXPECT_EQ(thread.ProcessWaitSignal(signal, c.ms), c.expected) << c.name;
        EXPECT_EQ(thread.ProcessWaitSignalObjectGroup(group, c.ms), c.expected) << c.name;
        EXPECT_EQ(group.GetCount(), 4) << c.name;
        EXPECT_EQ(signal.IsSignaled(), c.memberSet) << "waits must not clear: " << c.name;
        EXPECT_EQ(thread.IsToStop(), c.stopRequested) << c.name;
        EXPECT_EQ(thread.ProcessWait(0), c.stopRequested ? kWaitStopped : kWaitSignaled) << c.name;
    }
}

TEST(LThread, ReportsAreIgnored)
{
    BodyThread thread([](BodyThread&) {});
    LProcessInterface& job = thread;
    job.SetError("error");
    job.SetStatus("status", 0);
    job.SetStatusF(1, "%d", 3);
    job.SetProgress(0.5);
    job.SetProgressIndeterminateOn();
    job.SetProgressIndeterminateOff();
    EXPECT_FALSE(job.IsToStop());
}

// A destructor that waited for a thread that never ran would wait for
// ever: the destruction runs aside, and the test waits for it to finish
// (a bound far above any machine's slowness) instead of hanging.
TEST(LThread, DestroyingANeverStartedThreadReturnsAtOnce)
{
    gPlainThreadEnded = false;
    auto thread = std::make_unique<PlainThread>();
    auto* destroyed = new std::promise<void>;
    std::future<void> done = destroyed->get_future();
    std::thread destroyer([&thread, destroyed] {
        thread.reset();
        destroyed->set_value();
        delete destroyed;
    });
    const bool returned = done.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    if (!returned) {
        destroyer.detach(); // stuck for good: let the test report it
        (void)thread.release();
    } else {
        destroyer.join();
    }
    ASSERT_TRUE(returned) << "the destructor waited for a thread that was never started";
    EXPECT_FALSE(gPlainThreadEnded.load()) << "nothing ran";
}

TEST(LThread, DestructorStopsAndWaitsForTheThread)
{
    gPlainThreadEnded = false;
    LSignalObject entered;
    auto thread = std::make_unique<PlainThread>();
    thread->entered = entered;
    ASSERT_TRUE(thread->Start(LThread::kPriorityJob));
    ASSERT_TRUE(entered.WaitSignal(kWaitForeverMs));
    thread.reset();
    EXPECT_TRUE(gPlainThreadEnded.load());
}

// A thread that cannot be created is reported, and the object stays usable.
TEST(LThread, FailedCreationIsReportedNotLeftRunning)
{
    pthread_attr_t defaults, huge;
    ASSERT_EQ(pthread_getattr_default_np(&defaults), 0);
    pthread_attr_init(&huge);
    ASSERT_EQ(pthread_attr_setstacksize(&huge, size_t(1) << 46), 0); // 64 TiB of stack
    ASSERT_EQ(pthread_setattr_default_np(&huge), 0);

    GatedRun run;
    const bool started = run.thread.Start(LThread::kPriorityJob);
    pthread_setattr_default_np(&defaults);
    pthread_attr_destroy(&huge);
    pthread_attr_destroy(&defaults);
    if (started) {
        run.release.Set();
        GTEST_SKIP() << "the system gave a thread a 64 TiB stack";
    }
    EXPECT_FALSE(run.thread.IsRunning());
    EXPECT_FALSE(run.thread.GetStartedSignal().IsSignaled());

    ASSERT_TRUE(run.thread.Start(LThread::kPriorityJob)); // works again with sane defaults
    run.release.Set();
    run.WaitUntilFinished();
    EXPECT_EQ(run.thread.runs.load(), 1);
}

TEST(LThread, OrdinaryPrioritiesMapToNiceValuesAndClassesInTheSameOrder)
{
    struct Case {
        int priority, nice, policy;
    };
    for (const Case& c : { Case { 63, -5, SCHED_OTHER }, Case { 40, -5, SCHED_OTHER }, Case { 39, 0, SCHED_OTHER },
                           Case { 20, 0, SCHED_OTHER }, Case { 19, 5, SCHED_BATCH }, Case { 8, 5, SCHED_BATCH },
                           Case { 7, 10, SCHED_BATCH }, Case { 4, 10, SCHED_BATCH }, Case { 0, 10, SCHED_BATCH } }) {
        EXPECT_EQ(LThread::NiceValueForPriority(c.priority), c.nice) << c.priority;
        EXPECT_EQ(LThread::PolicyForPriority(c.priority), c.policy) << c.priority;
    }
    for (int priority = 1; priority < 64; ++priority)
        EXPECT_LE(LThread::NiceValueForPriority(priority), LThread::NiceValueForPriority(priority - 1));
}

// A launched thread is in its class from its work's first instruction, set
// by itself (the caller does not wait for it to be scheduled); a thread the
// program did not start through LThread takes its class the same way.
TEST(LThread, ALaunchedThreadIsInItsClassBeforeItsWork)
{
    if (NiceOf(gettid()) > 5 || sched_getscheduler(0) != SCHED_OTHER)
        GTEST_SKIP() << "the test runs in a lower class already";
    struct Case {
        int priority, nice, policy;
    };
    for (const Case& c : { Case { LThread::kPriorityJob, 0, SCHED_OTHER },
                           Case { LThread::kPriorityBackground, 5, SCHED_BATCH },
                           Case { LThread::kPriorityLowest, 10, SCHED_BATCH } }) {
        std::atomic<int> nice { -100 }, policy { -1 };
        BodyThread thread([&](BodyThread&) {
            policy = sched_getscheduler(0);
            nice = NiceOf(gettid());
        });
        ASSERT_TRUE(thread.Launch(c.priority));
        ASSERT_TRUE(thread.GetFinishedSignal().WaitSignal(kWaitForeverMs));
        EXPECT_EQ(policy.load(), c.policy) << c.priority;
        EXPECT_EQ(nice.load(), c.nice) << c.priority;
        EXPECT_EQ(thread.GetPriority(), c.priority);

        std::thread plain([&] {
            LSetCurrentThreadPriority(c.priority);
            policy = sched_getscheduler(0);
            nice = NiceOf(gettid());
        });
        plain.join();
        EXPECT_EQ(policy.load(), c.policy) << c.priority;
        EXPECT_EQ(nice.load(), c.nice) << c.priority;
    }
    EXPECT_EQ(sched_getscheduler(0), SCHED_OTHER) << "only the new threads change";
}

// Stopping and waiting right after a launch, before the thread was
// scheduled, still waits for its end (its owner frees what it uses next).
TEST(LThread, StopAndWaitRightAfterALaunchWaitsForTheEnd)
{
    for (int round = 0; round < 200; ++round) {
        std::atomic<bool> inside { false }, left { false };
        BodyThread thread([&](BodyThread& self) {
            inside = true;
            while (!self.IsToStop())
                self.ProcessWait(kWaitForeverMs);
            left = true;
        });
        ASSERT_TRUE(thread.Launch(LThread::kPriorityJob));
        thread.StopThreadAndWait();
        ASSERT_FALSE(thread.IsRunning()) << "round " << round;
        ASSERT_EQ(inside.load(), left.load()) << "round " << round << ": the body still runs";
    }
}

TEST(LThread, StartAppliesAnOrdinaryPriorityToTheThread)
{
    const int ownNice = NiceOf(gettid());
    if (ownNice > 5)
        GTEST_SKIP() << "the test runs at nice " << ownNice;
    GatedRun run;
    ASSERT_TRUE(run.thread.Start(LThread::kPriorityBackground));
    EXPECT_EQ(NiceOf(run.thread.GetThreadId()), 5);
    EXPECT_EQ(NiceOf(gettid()), ownNice) << "only the new thread changes";
    run.release.Set();
    run.WaitUntilFinished();
}

// The players raise the thread the audio path waits for to real time and
// return it to 20 afterwards.
TEST(LThread, RealtimeAndBackToOrdinary)
{
    const int ownNice = NiceOf(gettid());
    GatedRun run;
    ASSERT_TRUE(run.thread.Start(LThread::kPriorityJob));
    const pid_t threadId = run.thread.GetThreadId();

    EXPECT_TRUE(run.thread.SetPriority(LThread::kPriorityRealtime));
    const int policy = sched_getscheduler(threadId);
    if (policy != SCHED_FIFO) { // refused by the limits: the highest nice instead
        EXPECT_LE(NiceOf(threadId), ownNice);
    }

    EXPECT_TRUE(run.thread.SetPriority(LThread::kPriorityJob));
    EXPECT_EQ(sched_getscheduler(threadId), SCHED_OTHER);
    if (ownNice <= 0) {
        EXPECT_EQ(NiceOf(threadId), 0);
    }

    run.release.Set();
    run.WaitUntilFinished();
    EXPECT_FALSE(run.thread.SetPriority(LThread::kPriorityJob)) << "no thread runs";
}

TEST(LThread, MainThreadIsKnown)
{
    EXPECT_TRUE(LIsMainThread());
    bool onOtherThread = true;
    std::thread other([&] { onOtherThread = LIsMainThread(); });
    other.join();
    EXPECT_FALSE(onOtherThread);
}

// A forked child has one thread, its first: the answer must be yes there even
// when the forking thread had asked (and been told no) before.
TEST(LThread, AForkedChildsOnlyThreadIsItsMainThread)
{
    struct Case {
        const char* name;
        bool forkFromWorker;
    };
    for (const Case& c : { Case { "from the main thread", false }, Case { "from a worker", true } }) {
        SCOPED_TRACE(c.name);
        int childStatus = -1;
        bool askedBefore = true;
        auto forkAndAsk = [&] {
            askedBefore = LIsMainThread();
            pid_t child = fork();
            if (child == 0)
                _exit(LIsMainThread() ? 0 : 1);
            if (child > 0)
                waitpid(child, &childStatus, 0);
        };
        if (c.forkFromWorker) {
            std::thread worker(forkAndAsk);
            worker.join();
        } else {
            forkAndAsk();
        }
        EXPECT_EQ(askedBefore, !c.forkFromWorker);
        ASSERT_TRUE(WIFEXITED(childStatus));
        EXPECT_EQ(WEXITSTATUS(childStatus), 0);
        EXPECT_TRUE(LIsMainThread()) << "the parent's answer is unchanged";
    }
}

// Without the right to real-time scheduling, a real-time thread gets what
// RLIMIT_RTPRIO and RLIMIT_NICE allow. Each case runs in a child process that
// gives up root.
TEST(LThread, RealtimeWithinTheLimitsOfAnUnprivilegedUser)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to set the limits and drop privileges";
    struct Case {
        rlim_t realtimeLimit, niceLimit;
        int startPriority;
        int policy, fifoPriority, nice;
    };
    const Case cases[] = {
        { 0, 0, LThread::kPriorityJob, SCHED_OTHER, 0, 0 },        // nothing allowed: stays as it is
        { 0, 0, LThread::kPriorityBackground, SCHED_OTHER, 0, 5 }, // and cannot come back up
        { 0, 25, LThread::kPriorityJob, SCHED_OTHER, 0, -5 },      // nice down to 20 - 25
        { 5, 0, LThread::kPriorityJob, SCHED_FIFO, 5, 0 },         // real time up to priority 5
    };
    constexpr int kCannotSetLimits = 77;
    int skipped = 0;
    for (const Case& c : cases) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            rlimit realtime { c.realtimeLimit, c.realtimeLimit };
            rlimit nice { c.niceLimit, c.niceLimit };
            // Raising a hard limit needs CAP_SYS_RESOURCE, which containers often lack.
            if (setrlimit(RLIMIT_RTPRIO, &realtime) != 0 || setrlimit(RLIMIT_NICE, &nice) != 0)
                _exit(kCannotSetLimits);
            if (setpriority(PRIO_PROCESS, 0, 0) != 0 || setresgid(65534, 65534, 65534) != 0
                || setresuid(65534, 65534, 65534) != 0)
                _exit(10);
            int code = 0;
            {
                GatedRun run;
                if (!run.thread.Start(c.startPriority))
                    _exit(11);
                const pid_t threadId = run.thread.GetThreadId();
                if (!run.thread.SetPriority(LThread::kPriorityRealtime))
                    code = 12;
                else if (sched_getscheduler(threadId) != c.policy)
                    code = 13;
                else if (c.policy == SCHED_FIFO) {
                    sched_param parameters {};
                    sched_getparam(threadId, &parameters);
                    code = parameters.sched_priority == c.fifoPriority ? 0 : 14;
                } else
                    code = NiceOf(threadId) == c.nice ? 0 : 15;
                run.release.Set();
            }
            // A refusal is reported once; a thread the program did not start gets the same.
            const bool refused = c.policy != SCHED_FIFO;
            if (code == 0 && LTakeRealtimeRefusal() != refused)
                code = 16;
            else if (code == 0 && LTakeRealtimeRefusal())
                code = 17;
            else if (code == 0 && (!LMakeCurrentThreadRealtime() || sched_getscheduler(0) != c.policy))
                code = 18;
            _exit(code);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == kCannotSetLimits) {
            ++skipped;
            continue;
        }
        EXPECT_EQ(WEXITSTATUS(status), 0) << "rtprio " << c.realtimeLimit << ", nice " << c.niceLimit
                                          << ", start " << c.startPriority;
    }
    if (skipped)
        std::printf("%d cases skipped: the hard limits cannot be raised here\n", skipped);
}

namespace {

// What the broker was asked, and its answer; one child process each.
std::atomic<pid_t> gBrokerAskedFor { 0 };
std::atomic<int> gBrokerPriority { 0 };
std::atomic<bool> gBrokerGrants { false };

bool FakeBroker(pid_t threadId, int priority)
{
    gBrokerAskedFor = threadId;
    gBrokerPriority = priority;
    return gBrokerGrants.load();
}

} // namespace

// The process's own rights come first; only where they grant no real-time
// policy is the desktop's broker asked, for the very thread, and only its
// refusal too counts as refused. A thread the program did not start is
// made real-time by the helper thread after it asked, not by itself.
TEST(LThread, TheBrokerIsAskedOnlyWhenTheLimitsGrantNoRealtimePolicy)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to set the limits and drop privileges";
    struct Case {
        rlim_t realtimeLimit;
        bool brokerGrants;
        bool brokerAsked;
        bool refused;
    };
    const Case cases[] = {
        { 5, false, false, false }, // RLIMIT_RTPRIO is enough
        { 0, true, true, false },   // the broker grants
        { 0, false, true, true },   // nobody grants: told
    };
    constexpr int kCannotSetLimits = 77;
    for (const Case& c : cases) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            rlimit realtime { c.realtimeLimit, c.realtimeLimit };
            if (setrlimit(RLIMIT_RTPRIO, &realtime) != 0)
                _exit(kCannotSetLimits);
            if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)
                _exit(10);
            gBrokerGrants = c.brokerGrants;
            LSetRealtimeBroker(&FakeBroker);
            LStartRealtimeRequests();
            // A thread of someone else's making asks once, as a driver's does.
            std::atomic<pid_t> asker { 0 };
            std::thread driver([&] {
                asker = gettid();
                LRequestRealtimeForCurrentThread();
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (std::chrono::steady_clock::now() < end && sched_getscheduler(0) != SCHED_FIFO &&
                       gBrokerAskedFor.load() == 0)
                    std::this_thread::yield();
            });
            driver.join();
            int code = 0;
            if (c.brokerAsked && gBrokerAskedFor.load() != asker.load())
                code = 11;
            else if (!c.brokerAsked && gBrokerAskedFor.load() != 0)
                code = 12;
            else if (c.brokerAsked && gBrokerPriority.load() <= 0)
                code = 13;
            // The refusal is noted once the broker's answer is in.
            bool refused = LTakeRealtimeRefusal();
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (c.refused && !refused && std::chrono::steady_clock::now() < end)
                refused = LTakeRealtimeRefusal();
            if (code == 0 && refused != c.refused)
                code = 14;
            _exit(code);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == kCannotSetLimits)
            continue;
        EXPECT_EQ(WEXITSTATUS(status), 0) << "rtprio " << c.realtimeLimit << ", broker grants " << c.brokerGrants;
    }
}
