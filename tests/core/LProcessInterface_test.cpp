/*
 * Checks the interface through which a long operation reports its progress, waits and learns that
 * it should stop. A recording parent notes what reaches it, which shows how a sub-process wrapper
 * scales progress, shifts status lines and passes other calls on. Other tests use an interface
 * with nobody watching and a worker thread, and run the same small job under them to show that the
 * job need not know where it runs.
 */
#include "LProcessInterfaceSubProcess.h"
#include "LProcessInterfaceVoid.h"
#include "LThread.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// A parent that records every report and answers the stop test and the waits
// with values the test sets, so forwarding shows.
class RecordingInterface : public LProcessInterface {
public:
    bool stop = false;
    std::vector<std::pair<std::string, int>> statuses;
    std::vector<std::string> errors;
    std::vector<double> progress;
    int indeterminateOn = 0, indeterminateOff = 0;
    // Shared by the three waits below; the test reads it after each call to see that the time was
    // passed on unchanged.
    unsigned lastWaitMs = 0;

    bool IsToStop() override { return stop; }
    int ProcessWait(unsigned ms) override
    {
        lastWaitMs = ms;
        // Each wait returns a number of its own, so the test can tell which of the parent's
        // methods was reached.
        return 11;
    }
    int ProcessWaitSignal(LSignalObjectRef, unsigned ms) override
    {
        lastWaitMs = ms;
        return 12;
    }
    int ProcessWaitSignalObjectGroup(LSignalObjectGroup&, unsigned ms) override
    {
        lastWaitMs = ms;
        return 13;
    }
    // The text is copied, so the record does not depend on the caller's buffer after the call.
    void SetError(const char* text) override { errors.emplace_back(text); }
    void SetStatus(const char* text, int line) override { statuses.emplace_back(text, line); }
    void SetProgress(double fraction) override { progress.push_back(fraction); }
    void SetProgressIndeterminateOn() override { ++indeterminateOn; }
    void SetProgressIndeterminateOff() override { ++indeterminateOff; }
};

// Reports through the base class alone.
class SilentInterface : public LProcessInterface {
public:
    // Only the stop test and the waits are overridden here, so every report made on this class
    // runs the base class's own version.
    bool IsToStop() override { return false; }
    int ProcessWait(unsigned) override { return 0; }
    int ProcessWaitSignal(LSignalObjectRef, unsigned) override { return kWaitTimedOut; }
    int ProcessWaitSignalObjectGroup(LSignalObjectGroup&, unsigned) override { return kWaitTimedOut; }
};

// A job as every long operation is written: it reports, tests for a stop and
// returns its result.
LProcessResult CountingJob(LProcessInterface& job, int steps, int* done)
{
    job.SetStatus("Counting", 0);
    for (int i = 0; i < steps; ++i) {
        // The stop is tested before each step, so a job asked to stop before it begins counts
        // nothing.
        if (job.IsToStop())
            return kProcessStopped;
        // Using i + 1 makes the last step report exactly 1.0: four steps give 0.25, 0.5, 0.75 and
        // 1.0. With no steps the loop is skipped and nothing is divided by zero.
        job.SetProgress(double(i + 1) / steps);
        ++*done;
    }
    return kProcessDone;
}

} // namespace

TEST(LProcessInterface, SetStatusFFormatsOntoTheGivenLine)
{
    RecordingInterface job;
    job.SetStatusF(1, "Track %d of %s", 3, "ten");
    ASSERT_EQ(job.statuses.size(), 1u);
    EXPECT_EQ(job.statuses[0].first, "Track 3 of ten");
    EXPECT_EQ(job.statuses[0].second, 1);
}

TEST(LProcessInterface, FormattedReportsAreCutTo8191Characters)
{
    RecordingInterface job;
    const std::string longText(9000, 'x');
    job.SetStatusF(0, "%s", longText.c_str());
    // The exclamation mark comes after 9000 characters, so it is cut off as well. The short report
    // that follows shows that the long one leaves nothing behind.
    job.SetErrorF("%s!", longText.c_str());
    job.SetErrorF("Cannot open %s", "a.wav");
    ASSERT_EQ(job.statuses.size(), 1u);
    EXPECT_EQ(job.statuses[0].first, longText.substr(0, 8191));
    ASSERT_EQ(job.errors.size(), 2u);
    EXPECT_EQ(job.errors[0], longText.substr(0, 8191));
    EXPECT_EQ(job.errors[1], "Cannot open a.wav");
}

TEST(LProcessInterface, ReportsThroughTheBaseClassDoNothing)
{
    SilentInterface job;
    // There is nothing to compare after these calls; the test is that each report, formatted or
    // plain, can be made without an override.
    job.SetError("error");
    job.SetStatus("status", 2);
    job.SetStatusF(0, "%d", 1);
    job.SetErrorF("%d", 2);
    job.SetProgress(0.5);
    job.SetProgressIndeterminateOn();
    job.SetProgressIndeterminateOff();
    EXPECT_FALSE(job.IsToStop());
}

TEST(LProcessInterfaceSubProcess, ScalesProgressIntoItsRange)
{
    struct Case {
        double start, width, reported, expected;
    };
    // The parent should get start + width * reported: a part starting at 0.25 with width 0.25 that
    // reports 0.5 shows as 0.25 + 0.125 = 0.375.
    for (const Case& c : { Case { 0.0, 0.5, 1.0, 0.5 }, Case { 0.0, 0.5, 0.5, 0.25 }, Case { 0.5, 0.5, 0.0, 0.5 },
                           Case { 0.5, 0.5, 1.0, 1.0 }, Case { 0.25, 0.25, 0.5, 0.375 } }) {
        RecordingInterface parent;
        LProcessInterfaceSubProcess part(parent, c.start, c.width);
        part.SetProgress(c.reported);
        ASSERT_EQ(parent.progress.size(), 1u);
        EXPECT_DOUBLE_EQ(parent.progress[0], c.expected) << c.start << " " << c.width << " " << c.reported;
    }
}

TEST(LProcessInterfaceSubProcess, StatusLinesMoveOneDownAndIndeterminateStaysHome)
{
    RecordingInterface parent;
    LProcessInterfaceSubProcess part(parent, 0.0, 0.5);
    part.SetStatus("reading", 0);
    part.SetStatusF(1, "frame %d", 7);
    part.SetProgressIndeterminateOn();
    part.SetProgressIndeterminateOff();
    ASSERT_EQ(parent.statuses.size(), 2u);
    EXPECT_EQ(parent.statuses[0], std::make_pair(std::string("reading"), 1));
    EXPECT_EQ(parent.statuses[1], std::make_pair(std::string("frame 7"), 2));
    EXPECT_EQ(parent.indeterminateOn, 0);
    EXPECT_EQ(parent.indeterminateOff, 0);
}

TEST(LProcessInterfaceSubProcess, StopTestWaitsAndErrorsReachTheParentUnchanged)
{
    RecordingInterface parent;
    LProcessInterfaceSubProcess part(parent, 0.5, 0.5);
    LSignalObject signal;
    LSignalObjectGroup group;
    EXPECT_FALSE(part.IsToStop());
    // Changed after the part was built: the part asks its parent at each call and keeps no copy of
    // the answer.
    parent.stop = true;
    EXPECT_TRUE(part.IsToStop());
    EXPECT_EQ(part.ProcessWait(100), 11);
    EXPECT_EQ(parent.lastWaitMs, 100u);
    EXPECT_EQ(part.ProcessWaitSignal(signal, 200), 12);
    EXPECT_EQ(parent.lastWaitMs, 200u);
    EXPECT_EQ(part.ProcessWaitSignalObjectGroup(group, kWaitForeverMs), 13);
    EXPECT_EQ(parent.lastWaitMs, kWaitForeverMs);
    part.SetError("bad");
    EXPECT_EQ(parent.errors, std::vector<std::string> { "bad" });
}

TEST(LProcessInterfaceSubProcess, PartsNest)
{
    RecordingInterface parent;
    LProcessInterfaceSubProcess half(parent, 0.5, 0.5);
    LProcessInterfaceSubProcess quarter(half, 0.0, 0.5);
    // The inner part turns 1.0 into 0 + 0.5 * 1.0 = 0.5, and the outer one turns that into 0.5 +
    // 0.5 * 0.5 = 0.75. The status line moves by one at each level, from 0 to 2.
    quarter.SetProgress(1.0);
    quarter.SetStatus("inner", 0);
    ASSERT_EQ(parent.progress.size(), 1u);
    EXPECT_DOUBLE_EQ(parent.progress[0], 0.75);
    EXPECT_EQ(parent.statuses[0].second, 2);
}

TEST(LProcessInterfaceVoid, NeverStopsAndWaitsOnlyForTheSignal)
{
    LProcessInterfaceVoid job;
    LSignalObject signal;
    LSignalObjectGroup group;
    group.Add(signal);
    EXPECT_FALSE(job.IsToStop());
    EXPECT_EQ(job.ProcessWaitSignal(signal, 0), kWaitTimedOut);
    EXPECT_EQ(job.ProcessWaitSignalObjectGroup(group, 0), kWaitTimedOut);
    // A plain wait has no signal to report, so running its full time gives 0 and not
    // kWaitTimedOut.
    EXPECT_EQ(job.ProcessWait(0), 0);
    EXPECT_EQ(job.ProcessWait(2), 0);
    // Set once for two waits without a limit: the first must leave the signal set, or the second
    // would hang.
    signal.Set();
    EXPECT_EQ(job.ProcessWaitSignal(signal, kWaitForeverMs), kWaitSignaled);
    EXPECT_EQ(job.ProcessWaitSignalObjectGroup(group, kWaitForeverMs), kWaitSignaled);
    EXPECT_FALSE(job.IsToStop());
}

TEST(LProcessInterfaceVoid, JobRunsToItsEnd)
{
    LProcessInterfaceVoid job;
    int done = 0;
    EXPECT_EQ(CountingJob(job, 5, &done), kProcessDone);
    EXPECT_EQ(done, 5);
}

// One job, three places to run it: nobody watching, as half of a bigger job,
// and on a worker thread that is asked to stop.
TEST(LProcessInterface, TheSameJobRunsUnderEveryInterface)
{
    RecordingInterface parent;
    LProcessInterfaceSubProcess part(parent, 0.0, 0.5);
    int done = 0;
    EXPECT_EQ(CountingJob(part, 4, &done), kProcessDone);
    // The job's last report is 1.0, which a part of width 0.5 starting at 0 turns into 0.5.
    EXPECT_DOUBLE_EQ(parent.progress.back(), 0.5);
    EXPECT_EQ(parent.statuses[0].second, 1);

    struct Worker : LThread {
        LSignalObject go;
        int done = 0;
        LProcessResult result = kProcessFailed;
        // The thread uses the members of this struct, so it must have ended before they are
        // destroyed; the base class destructor would run too late for that.
        ~Worker() override { StopThreadAndWait(); }
        void ThreadFunction() override
        {
            // The result of the wait can be ignored. Whether the signal or the stop request ends
            // it, the stop has been requested by then.
            ProcessWaitSignal(go, kWaitForeverMs);
            // The thread object is itself the interface passed to the job, so the job's stop test
            // sees the request made with StopThreadSoon.
            result = CountingJob(*this, 1000000, &done);
        }
    } worker;
    ASSERT_TRUE(worker.Start(LThread::kPriorityJob));
    // The stop is requested before the job is let go. In the reverse order the worker could count
    // some steps first, and done would not reliably be 0.
    worker.StopThreadSoon();
    worker.go.Set();
    // Only after the finished signal may this thread read result and done, which the worker writes
    // without a lock.
    ASSERT_TRUE(worker.GetFinishedSignal().WaitSignal(kWaitForeverMs));
    EXPECT_EQ(worker.result, kProcessStopped);
    EXPECT_EQ(worker.done, 0);
}
