/*
 * Runs the process, desktop and application helpers against real child processes. Instead of a
 * foreign tool, the tests start the program at VORN_TEST_PROGRAM, and an LTestChildMode set up
 * beforehand picks what the child does: record its arguments in a file, exit with a given status,
 * or stay alive. TestJob stands in for the caller that waits, so a test can end a wait by time and
 * read back the error and status texts. Child and test talk through files in an LTestFolder, which
 * WaitForFile polls.
 */
#include "LApplication.h"
#include "LDesktopOpen.h"
#include "LProcessList.h"
#include "LProcessRunExternalExe.h"
#include "LSignalObject.h"

#include "support/LTestChild.h"
#include "support/LTestFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// A job that records its reports and asks to stop once stopAfterMs has
// passed.
class TestJob : public LProcessInterface {
public:
    // The countdown starts at construction, not at the first wait: with 150, IsToStop turns true
    // 150 ms after the job is built. A negative value puts the stop time at the end of the clock,
    // so the job never asks to stop.
    explicit TestJob(int stopAfterMs = -1)
        : m_stopAt(stopAfterMs < 0 ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(stopAfterMs))
    {
    }
    bool IsToStop() override { return Clock::now() >= m_stopAt; }
    int ProcessWait(unsigned ms) override
    {
        // Nothing signals this object, so the shared loop below can end only by stop or timeout.
        LSignalObject never;
        return ProcessWaitSignal(never, ms);
    }
    int ProcessWaitSignal(LSignalObjectRef ref, unsigned ms) override
    {
        // The forever value must not be added as a number of milliseconds; it gets a deadline that
        // the clock does not reach.
        const auto end = ms == kWaitForeverMs ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(ms);
        // Waiting in slices of 10 ms lets a stop request be noticed while the signal stays unset.
        // Stop is tested before the signal, so it wins when both hold. The deadline comes last, so
        // even a timeout of 0 looks at the signal once.
        for (;;) {
            if (IsToStop())
                return kWaitStopped;
            if (ref.WaitSignal(10))
                return kWaitSignaled;
            if (Clock::now() >= end)
                return kWaitTimedOut;
        }
    }
    // Group waits are not simulated: the call returns at once, whatever the timeout.
    int ProcessWaitSignalObjectGroup(LSignalObjectGroup&, unsigned) override { return kWaitTimedOut; }
    void SetError(const char* text) override { error = text; }
    // The mask keeps the index at 0 or 1, within the two-element array.
    void SetStatus(const char* text, int line) override { status[line & 1] = text; }

    std::string error;
    std::string status[2];

private:
    Clock::time_point m_stopAt;
};

// Content is required as well as existence, because a file can appear before its writer has put
// anything into it. Gives up after 300 polls of 10 ms, about 3 seconds.
bool WaitForFile(const std::string& path)
{
    for (int i = 0; i < 300; ++i) {
        if (access(path.c_str(), F_OK) == 0 && !ReadTestFile(path).empty())
            return true;
        usleep(10000);
    }
    return false;
}

// Signal 0 delivers nothing and only tests that the process exists. A child that has ended but has
// not been waited for still counts as alive.
bool IsAlive(pid_t pid) { return kill(pid, 0) == 0; }

} // namespace

// A quoted executable ends at the next quote and the arguments keep their leading space, while an
// unquoted one ends at the first space, which is consumed. Hence " leading" succeeds with an empty
// executable, and a missing closing quote takes the whole rest as the name.
TEST(SplitExecutableTest, ExecutableAndArgumentsTable)
{
    struct Case {
        const char* command;
        bool ok;
        const char* exe;
        const char* args;
    };
    const Case cases[] = {
        {"/usr/bin/tovik -open x", true, "/usr/bin/tovik", "-open x"},
        {"\"/opt/My Apps/tovik\" a \"b c\"", true, "/opt/My Apps/tovik", " a \"b c\""},
        {"\"/opt/unterminated a b", true, "/opt/unterminated a b", ""},
        {"/bin/prog", true, "/bin/prog", ""},
        {" leading", true, "", "leading"},
        {"\"", false, "", ""},
        {"", false, "", ""},
    };
    for (const Case& c : cases) {
        char exe[260];
        // The old content shows that the arguments are overwritten even when the split fails.
        LStringLongTemplate<char> args("stale");
        EXPECT_EQ(LSplitExecutableAndArguments(exe, args, c.command), c.ok) << c.command;
        EXPECT_STREQ(exe, c.exe) << c.command;
        EXPECT_STREQ(args.c_str(), c.args) << c.command;
    }
    char exe[260];
    LStringLongTemplate<char> args;
    // 300 characters do not fit the 260-byte buffer: 259 are kept, plus the terminator.
    std::string longName(300, 'x');
    ASSERT_TRUE(LSplitExecutableAndArguments(exe, args, longName.c_str()));
    EXPECT_EQ(strlen(exe), 259u);
}

TEST(RunExternalTest, AMissingExecutableIsReportedAndNothingStarts)
{
    TestJob job;
    // Result 2 means failure, and the error names the path without its quotes.
    EXPECT_EQ(ProcessRunExternalApplicationWaitToFinish(job, "\"/nonexistent/My Tool\" -x"), 2);
    EXPECT_EQ(job.error, "/nonexistent/My Tool doesn't exist");
    TestJob other;
    EXPECT_EQ(ProcessRunExternalApplication(other, "\""), 2);
}

TEST(RunExternalTest, ArgumentsArriveSplitAndTheExitStatusCounts)
{
    LTestFolder dir;
    const std::string file = dir / "args";
    // The $HOME, backquotes and semicolon would be changed by a shell. They must reach the child
    // literally, with only quotes and spaces interpreted.
    const std::string command = std::string("\"") + VORN_TEST_PROGRAM + "\"  \"$HOME/a b\" `id` ;x";
    {
        LTestChildMode mode("args", file.c_str());
        TestJob job;
        EXPECT_EQ(ProcessRunExternalApplicationWaitToFinish(job, command.c_str()), 0);
        EXPECT_EQ(job.status[0], "Waiting for test_core_LProcessRunExternalExe");
        EXPECT_EQ(job.status[1], "Vorn DJ will resume when test_core_LProcessRunExternalExe has exited.");
        EXPECT_EQ(SplitChildArguments(ReadTestFile(file)), (std::vector<std::string>{"$HOME/a b", "`id`", ";x"}));
    }
    {
        // The same child now exits with 3. A waiting run turns a nonzero status into result 2 and
        // an error text.
        LTestChildMode mode("args", file.c_str(), 3);
        TestJob job;
        EXPECT_EQ(ProcessRunExternalApplicationWaitToFinish(job, command.c_str()), 2);
        EXPECT_EQ(job.error, std::string(VORN_TEST_PROGRAM) + " exited with status 3.");
    }
    // Without this, WaitForFile below would be satisfied by the file of the earlier runs.
    unlink(file.c_str());
    {
        LTestChildMode mode("args", file.c_str(), 3);
        TestJob job;
        EXPECT_EQ(ProcessRunExternalApplication(job, command.c_str()), 0) << "not waiting: started is done";
        EXPECT_TRUE(WaitForFile(file));
    }
}

TEST(RunExternalTest, StoppingTheWaitLeavesTheProgramRunning)
{
    LTestFolder dir;
    const std::string pidFile = dir / "pid";
    LTestChildMode mode("sleep", pidFile.c_str());
    TestJob job(150);
    const auto start = Clock::now();
    // Result 1 stands for a stopped wait, distinct from 0 for finished and 2 for failed.
    EXPECT_EQ(ProcessRunExternalApplicationWaitToFinish(job, VORN_TEST_PROGRAM), 1);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    ASSERT_TRUE(WaitForFile(pidFile));
    pid_t child = atoi(ReadTestFile(pidFile).c_str());
    // atoi gives 0 for unreadable text, and kill with pid 0 would signal the test's own process
    // group, so this must hold before any kill.
    ASSERT_GT(child, 0);
    EXPECT_TRUE(IsAlive(child));
    // The stopped wait left the child running, so the test has to end it itself.
    kill(child, SIGKILL);
}

TEST(ProcessListTest, FindsProcessesByProgramFileAndShortName)
{
    pid_t pid = 0;
    // The running test is itself an instance of this program, so a match exists without starting a
    // child.
    ASSERT_TRUE(LGetProcessId(pid, VORN_TEST_PROGRAM));
    EXPECT_GT(pid, 0);
    // pid still holds the earlier match here; a failed search must reset it to 0.
    EXPECT_FALSE(LGetProcessId(pid, "/nonexistent/program"));
    EXPECT_EQ(pid, 0);
    // The kernel keeps 15 characters of "test_core_LProcessRunExternalExe".
    EXPECT_TRUE(LIsApplicationRunning("test_core_LProc"));
    EXPECT_FALSE(LIsApplicationRunning("test_core_LProcessRunExternalExe"));
    EXPECT_FALSE(LIsApplicationRunning("vorn-nothing"));
}

TEST(ProcessListTest, AnObserverWaitsUntilTheProgramEndsOrTheJobStops)
{
    LTestChildMode mode("sleep");
    pid_t pid = 0;
    ASSERT_TRUE(LRunApplicationToGetProcessId(VORN_TEST_PROGRAM, pid));
    {
        // The first observer only gives up waiting. The program has to survive it, since the next
        // block observes the same pid.
        TestJob job(100);
        LProcessObserver observer(job, VORN_TEST_PROGRAM, pid);
        EXPECT_EQ(observer.WaitForeverForApplicationToExit(), 1);
        EXPECT_TRUE(IsAlive(pid));
    }
    {
        TestJob job;
        LProcessObserver observer(job, VORN_TEST_PROGRAM, pid);
        // The signal has to come from another thread because the observer blocks this one.
        std::thread ender([pid] {
            usleep(100000);
            kill(pid, SIGTERM);
        });
        EXPECT_EQ(observer.WaitForeverForApplicationToExit(), 0);
        ender.join();
    }
    TestJob job;
    // With no process to watch, the call fails at once and the message uses the file name without
    // folder and extension.
    LProcessObserver gone(job, "/opt/Tovik/Tovik.bin", 0);
    EXPECT_EQ(gone.WaitForeverForApplicationToExit(), 2);
    EXPECT_EQ(job.error, "Tovik is not running.");
}

class DesktopOpenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Requests go to the test program instead of a real desktop opener, and the bus address
        // leads nowhere, so no running file manager can answer in its place.
        setenv("VORN_DESKTOP_OPENER", VORN_TEST_PROGRAM, 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vorn-test-bus", 1);
    }
    void TearDown() override
    {
        unsetenv("VORN_DESKTOP_OPENER");
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    // What the opener received for one request.
    std::vector<std::string> Opened(void (*request)(const char*), const std::string& argument)
    {
        // Each request gets its own file; a reused one would let WaitForFile return the arguments
        // of the request before.
        const std::string file = m_dir / ("opened" + std::to_string(m_count++));
        LTestChildMode mode("args", file.c_str());
        request(argument.c_str());
        return WaitForFile(file) ? SplitChildArguments(ReadTestFile(file)) : std::vector<std::string>{};
    }
    LTestFolder m_dir;
    int m_count = 0;
};

TEST_F(DesktopOpenTest, WebPagesGetAnHttpSchemeOnlyWhenTheyHaveNone)
{
    EXPECT_EQ(Opened(LOpenWebPage, "example.org/help?a=1&b=$x"),
              (std::vector<std::string>{"http://example.org/help?a=1&b=$x"}));
    EXPECT_EQ(Opened(LOpenWebPage, "https://example.org/`id`"), (std::vector<std::string>{"https://example.org/`id`"}));
}

TEST_F(DesktopOpenTest, RevealingOpensAFolderOrTheFolderOfAFile)
{
    // Spaces, quotes, a dollar sign and backquotes in the paths would expose any pass through a
    // shell.
    const std::string folder = m_dir / "Rec \"1\" $x";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_TRUE(WriteTestFile(folder + "/mix `a`.wav", "RIFF"));
    EXPECT_EQ(Opened(LRevealInFileManager, folder), (std::vector<std::string>{folder}));
    EXPECT_EQ(Opened(LRevealInFileManager, folder + "/mix `a`.wav"), (std::vector<std::string>{folder}));
}

TEST(ApplicationStateTest, FlagsAndMenuCounts)
{
    // These flags belong to the whole process, so the first checks hold only if nothing has set
    // them earlier in the same run.
    EXPECT_FALSE(LApplication::IsLaunchedFromScheduler());
    LApplication::SetLaunchedFromScheduler();
    EXPECT_TRUE(LApplication::IsLaunchedFromScheduler());
    EXPECT_FALSE(LApplication::IsApplicationEventLoopFinished());
    LApplication::SetApplicationEventLoopFinished();
    EXPECT_TRUE(LApplication::IsApplicationEventLoopFinished());
    EXPECT_TRUE(LApplication::GetApplicationEventLoopFinishedSignal().WaitSignal(0));
    EXPECT_FALSE(LApplication::IsApplicationForeground());
    // Disabling nests: two calls to disable and one to enable leave a count of 1, so menus need as
    // many enables as disables.
    LApplication::DisableMenus();
    LApplication::DisableMenus();
    LApplication::EnableMenus();
    EXPECT_EQ(LApplication::GetMenuDisableCount(), 1);
}
