/*
 * Drives the crash, hang and abnormal-exit diagnostics through real signals and real files. Signal
 * tests and the thread registry test run in forked children, and the parent then judges the exit
 * status, the files left behind and what the next start asks. The fixture swaps the alert and web
 * page hooks for recorders, so a test picks the user's reply through gAnswer and reads the outcome
 * from gAsked and gOpened. The runtime folder and login name come from the environment, which the
 * children inherit, so parent and child use the same files. In the two-process tests the child
 * must have ended before the parent looks.
 */
#include "EventLoop.h"
#include "LDebugCrashRecord.h"
#include "LDebugHangDetector.h"
#include "LDebugSignalHandler.h"
#include "LDebugThreadData.h"
#include "LDebugThreadHooks.h"
#include "LDebugXIString.h"
#include "ProcessTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs body in a forked child and returns its wait status.
int RunInChild(const std::function<void()>& body)
{
    // The child works on a copy of the parent's memory: what it appends to gAsked or sets in a
    // global is lost when it ends. Only its wait status and the files it wrote come back.
    const pid_t child = fork();
    if (child == 0) {
        body();
        // _exit skips exit handlers, static destructors and stdio flushing, so the child neither
        // unwinds the test program nor prints buffered output a second time. A body that simply
        // returns ends with status 0.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

LDebugThreadSnapshot Snapshot(bool registered, const char* name, bool main, int32_t command, int32_t last)
{
    // The braces zero the structure, so a field not set below has a known value.
    LDebugThreadSnapshot snapshot {};
    snapshot.registered = registered;
    // A name longer than shortName is cut to fit and still terminated.
    snprintf(snapshot.shortName, sizeof snapshot.shortName, "%s", name);
    snapshot.onMainThread = main;
    snapshot.currentCommand = command;
    snapshot.lastCommand = last;
    return snapshot;
}

struct Asked {
    std::string caption;
    std::string text;
};
// The recorders are plain functions without state of their own, so they report through these
// globals. SetUp resets them, as they outlive a single test.
std::vector<Asked> gAsked;
std::vector<std::string> gOpened;
// The number of the button to press: 1 is the first, 2 the second.
int gAnswer = 1;

int RecordAlert(const char* caption, const char* text, const char*, const char*)
{
    // The strings are copied, so the record does not depend on the caller's buffers. The two
    // button labels are dropped.
    gAsked.push_back({ caption, text });
    return gAnswer;
}
void RecordPage(const char* address)
{
    gOpened.emplace_back(address);
}

constexpr char kHost[] = "http://report.test";

class RunDiagnosticsTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so the folder must stand before m_runtimeDir, which
    // puts its path into the environment. Destruction runs in reverse.
    TemporaryFolder m_runtime;
    ScopedEnvironment m_runtimeDir { "XDG_RUNTIME_DIR", m_runtime.Path().c_str() };
    // A fixed login name makes the marker's file name predictable: "dj" is the end of the name in
    // MarkerPath.
    ScopedEnvironment m_login { "LOGNAME", "dj" };

    void SetUp() override
    {
        gAsked.clear();
        gOpened.clear();
        gAnswer = 1;
        LDebugReportHooks hooks;
        hooks.alert = RecordAlert;
        hooks.openWebPage = RecordPage;
        LDebugInstallReportHooks(hooks);
        LDebugSetBugReportHost(kHost);
    }
    void TearDown() override
    {
        // TearDown runs even after a failed ASSERT, so a marker or detector from one test does not
        // reach the next. The default hooks go in afterwards, and the recorders stay in place
        // until the detector is gone.
        LDebugHangDetectorDestroy();
        LDebugInstallReportHooks(LDebugReportHooks {});
    }

    std::string MarkerPath() const { return m_runtime.Path() + "/vorn/_vorn_rl_dj"; }
    static bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

    void WriteMarker(int32_t seconds, int32_t milliseconds)
    {
        // The result is ignored because the folder may exist already, as on the later rounds of
        // the deferred question test.
        mkdir((m_runtime.Path() + "/vorn").c_str(), 0700);
        // Two 32-bit values make the 8 bytes that the clean run test expects as the marker's size.
        const int32_t values[2] = { seconds, milliseconds };
        const int fd = open(MarkerPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        // A failed ASSERT here leaves only this helper; the calling test still goes on.
        ASSERT_EQ(write(fd, values, sizeof values), ssize_t(sizeof values));
        close(fd);
    }
    void WriteConsistentMarker()
    {
        timeval now {};
        gettimeofday(&now, nullptr);
        // Both values name the same moment, 100 seconds ago. Milliseconds since 1970 do not fit 32
        // bits, so only the low 32 are kept: at 1700000000 the start is 1699999900 s, its
        // 1699999900000 ms reduce to 3487818080, and that is stored as -807149216.
        WriteMarker(int32_t(now.tv_sec - 100), int32_t(uint32_t((int64_t(now.tv_sec) - 100) * 1000)));
    }
};

std::string SystemText()
{
    const LDebugSystemFacts& system = LDebugGetSystemFacts();
    char text[128];
    // Built from the facts of the machine running the test, so the expected address holds on each
    // system. The minor version is padded to two digits: 10 and 6 give 1006.
    snprintf(text, sizeof text, "%s%s%d%02d", system.name, system.machine, system.major, system.minor);
    return text;
}

} // namespace

TEST(DiagnosticText, NamesSystemThreadAndCommand)
{
    // Fixed facts keep the expected strings independent of the machine.
    const LDebugSystemFacts mac { "Mac", "Intel", 10, 6 };
    struct Case {
        LDebugThreadSnapshot thread;
        const char* expected;
    };
    // On the main thread commands 0 to 4 print a word and their number, and 1234 prints as
    // (Cmd1234). The last command is added only when the current one is 0. Off the main thread the
    // command is left out. A name made of digits prints nothing, and an unregistered thread prints
    // Unknown, followed by the command if it is the main thread.
    const Case cases[] = {
        { Snapshot(true, "MAIN", true, 0, 57), "11-MacIntel1006-UnknownModule-MAINUkn0(LstCmd57)" },
        { Snapshot(true, "MAIN", true, 1, 0), "11-MacIntel1006-UnknownModule-MAINGloIni1" },
        { Snapshot(true, "MAIN", true, 2, 0), "11-MacIntel1006-UnknownModule-MAINGuiIni2" },
        { Snapshot(true, "MAIN", true, 3, 0), "11-MacIntel1006-UnknownModule-MAINGuiDes3" },
        { Snapshot(true, "MAIN", true, 4, 0), "11-MacIntel1006-UnknownModule-MAINGloDes4" },
        { Snapshot(true, "MAIN", true, 1234, 0), "11-MacIntel1006-UnknownModule-MAIN(Cmd1234)" },
        { Snapshot(true, "BPMW", false, 1234, 0), "11-MacIntel1006-UnknownModule-BPMW" },
        { Snapshot(true, "0421", false, 0, 0), "11-MacIntel1006-UnknownModule-" },
        { Snapshot(false, "", false, 0, 57), "11-MacIntel1006-UnknownModule-Unknown" },
        { Snapshot(false, "", true, 0, 57), "11-MacIntel1006-UnknownModule-UnknownUkn0(LstCmd57)" },
    };
    for (const Case& c : cases) {
        char out[kDebugXIStringBytes];
        LDebugFormatXIString(out, "11", "UnknownModule", mac, c.thread);
        EXPECT_STREQ(out, c.expected);
    }
}

TEST(DiagnosticText, FollowsTheThreadRegistry)
{
    // The registry is process-wide and never shrinks: its cases run in a child.
    const int status = RunInChild([] {
        // Keeps what follows the last dash, which is the thread part, so the system part in the
        // middle does not matter. An empty result means the thread added nothing.
        auto tail = [](const char* prefix) {
            char out[kDebugXIStringBytes];
            LDebugGenerateXIString(out, prefix, "M");
            return std::string(out).substr(std::string(out).rfind('-') + 1);
        };
        std::string seen;
        // A thread that registers nothing. The join comes before seen is read, so the shared
        // string needs no lock.
        std::thread([&] { seen = tail("p"); }).join();
        // A failed EXPECT in the child would not count in the parent, so each case leaves with its
        // own code, 11 to 16, and the parent's failure message names the case.
        if (!(seen == "Unknown"))
            _exit(11);
        std::thread([&] {
            // The report uses a four-character short name, so WORKER comes out as WORK.
            LDebugThreadDataStartThread("WORKER");
            seen = tail("p");
        }).join();
        if (!(seen == "WORK"))
            _exit(12);
        std::thread([&] {
            LDebugThreadDataStartThread(nullptr); // numbered: says nothing
            seen = tail("p");
        }).join();
        if (!(seen.empty()))
            _exit(13);
        std::thread([&] {
            LDebugThreadDataStartThread("");
            LDebugThreadSetName("JobName");
            const int tid = int(gettid());
            char expected[16];
            // Four characters of the new name, then the last three digits of the thread id, lowest
            // first: id 1234 gives JobN432.
            snprintf(expected, sizeof expected, "JobN%d%d%d", tid % 10, tid / 10 % 10, tid / 100 % 10);
            seen = tail("p");
            // The thread id is known only inside the thread, so the comparison happens here and
            // the verdict travels out through seen.
            if (seen != expected)
                seen = "mismatch";
        }).join();
        if (!(seen != "mismatch" && seen.rfind("JobN", 0) == 0))
            _exit(14);
        // Through the start-up hook, as start-up names the main thread.
        LDebugThreadInstallRegistryHooks();
        LDebugThreadHookStartThread("MAIN");
        // The command numbers are set directly, so that the main thread has no current command but
        // a last one.
        gwDebugCurrentCommand = 0;
        gwDebugLastCommand = 57;
        if (!(tail("p") == "MAINUkn0(LstCmd57)"))
            _exit(15);
        // 64 entries at most: a thread beyond them stays unknown.
        for (int i = 0; i < kDebugThreadMaxEntries; ++i)
            std::thread([] { LDebugThreadDataStartThread("FILL"); }).join();
        // The FILL threads have ended by now, yet their entries still occupy the table, so this
        // registration finds no room.
        std::thread([&] {
            LDebugThreadDataStartThread("LATE");
            seen = tail("p");
        }).join();
        if (!(seen == "Unknown"))
            _exit(16);
    });
    // WEXITSTATUS means something only for a process that exited by itself, so death by a signal
    // must stop the test first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(RunDiagnosticsTest, ACrashLeavesARecordThatTheNextStartOffersToReport)
{
    const int status = RunInChild([] {
        // The handlers must be in place before the signal, the thread named so that the record can
        // say MAIN, and the detector started so that there is a marker for the crash handler to
        // remove.
        LDebugInitDiagnostics();
        LDebugThreadDataStartThread("MAIN");
        LDebugHangDetectorInit();
        gwDebugCurrentCommand = 0;
        gwDebugLastCommand = 57;
        // raise returns only after the handler has run in this thread, so the _exit(1) below is
        // reached only if the handler came back.
        raise(SIGSEGV);
        _exit(1);
    });
    ASSERT_TRUE(WIFEXITED(status));
    // Only the low eight bits of an exit status reach the parent.
    EXPECT_EQ(WEXITSTATUS(status), kCrashExitStatus & 0xFF);
    EXPECT_FALSE(Exists(MarkerPath())) << "the crash handler cleans up like an exit";

    // This plays the next start. With the marker gone, the crash record is the only thing left to
    // ask about, hence exactly one question.
    LDebugHangDetectorInit();
    ASSERT_EQ(gAsked.size(), 1u);
    EXPECT_EQ(gAsked[0].caption, "Abnormal Signal Crash");
    EXPECT_NE(gAsked[0].text.find("received a \"SIGNAL11\" exception code."), std::string::npos);
    ASSERT_EQ(gOpened.size(), 1u);
    // The xi value joins "GUI", the signal number (11 for SIGSEGV), the system, the module, and
    // the thread with its command, as the child set them up.
    EXPECT_EQ(gOpened[0], std::string(kHost) + "/software/bug.html?software=Vorn&version=3.70&xi=GUI-11-" +
                              SystemText() + "-UnknownModule-MAINUkn0(LstCmd57)");
    EXPECT_FALSE(LDebugOfferCrashReport()) << "a record is offered once";
}

TEST_F(RunDiagnosticsTest, DecliningTheCrashReportOpensNothing)
{
    ASSERT_EQ(WEXITSTATUS(RunInChild([] {
                  LDebugInitDiagnostics();
                  raise(SIGBUS);
              })),
              kCrashExitStatus & 0xFF);
    gAnswer = 2;
    // True means that a record was found and offered, not that a report was sent: the answer here
    // is the second button.
    EXPECT_TRUE(LDebugOfferCrashReport());
    EXPECT_EQ(gAsked.size(), 1u);
    EXPECT_TRUE(gOpened.empty());
}

TEST_F(RunDiagnosticsTest, QuitSignalIsReportedOnceAndALaterFaultEndsAtOnce)
{
    const int status = RunInChild([] {
        LDebugInitDiagnostics();
        raise(SIGQUIT); // the program goes on
        // Shows that the first SIGQUIT reached the handler although the process lives on.
        if (!LDebugHasCrashed())
            _exit(1);
        raise(SIGQUIT); // ignored
        raise(SIGFPE);
        _exit(2);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kCrashExitStatus & 0xFF);
    gAnswer = 2;
    EXPECT_TRUE(LDebugOfferCrashReport());
    ASSERT_EQ(gAsked.size(), 1u);
    // SIGQUIT is 3 and SIGFPE is 8, so this text also shows that the later fault did not replace
    // the first record.
    EXPECT_NE(gAsked[0].text.find("\"SIGNAL3\""), std::string::npos) << "the record is the first crash's";
}

TEST_F(RunDiagnosticsTest, TermSignalEndsTheRunningLoopAndOtherwiseTheProcess)
{
    const int inLoop = RunInChild([] {
        LDebugInitDiagnostics();
        platform::EventLoop& loop = platform::EventLoop::Main();
        // Raising from a timer guarantees that the loop is running when the signal arrives.
        loop.AddTimer(1, [] { raise(SIGTERM); });
        loop.Run();
        // Status 42 can come only from this line, so it proves that Run returned instead of the
        // handler ending the process.
        _exit(42); // the loop ended and the program winds down itself
    });
    ASSERT_TRUE(WIFEXITED(inLoop));
    EXPECT_EQ(WEXITSTATUS(inLoop), 42);
    // Without a running loop there is nothing to wind down: the handler has to end the process
    // itself, with status 0 and the marker removed. Status 3 would mean that raise returned.
    const int noLoop = RunInChild([] {
        LDebugInitDiagnostics();
        LDebugHangDetectorInit();
        raise(SIGINT);
        _exit(3);
    });
    ASSERT_TRUE(WIFEXITED(noLoop));
    EXPECT_EQ(WEXITSTATUS(noLoop), 0);
    EXPECT_FALSE(Exists(MarkerPath()));
}

TEST_F(RunDiagnosticsTest, WritesToAClosedPipeFailInsteadOfEndingTheProcess)
{
    const int status = RunInChild([] {
        LDebugInitDiagnostics();
        int fds[2];
        if (pipe(fds) != 0)
            _exit(1);
        // With no reader left, a write raises SIGPIPE, which by default ends the process. Getting
        // as far as EPIPE shows that the signal no longer does so.
        close(fds[0]);
        _exit(write(fds[1], "x", 1) == -1 && errno == EPIPE ? 0 : 1);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(RunDiagnosticsTest, ACleanRunKeepsAPrivateMarkerOnlyWhileItRuns)
{
    LDebugHangDetectorInit();
    struct stat info {};
    ASSERT_EQ(stat(MarkerPath().c_str(), &info), 0);
    // The mask drops the file type bits; 0600 leaves the marker to its owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 8);
    EXPECT_TRUE(gAsked.empty());
    LDebugHangDetectorDestroy();
    EXPECT_FALSE(Exists(MarkerPath()));
    LDebugHangDetectorInit(); // the next clean start asks nothing
    EXPECT_TRUE(gAsked.empty());
}

TEST_F(RunDiagnosticsTest, AMarkerLeftBehindAsksAndCanSendAReport)
{
    WriteConsistentMarker();
    LDebugHangDetectorInit();
    // The answer 1 to the first question leads to the second, and 1 again opens the page.
    ASSERT_EQ(gAsked.size(), 2u);
    EXPECT_EQ(gAsked[0].caption, "Abnormal Termination Detected");
    EXPECT_EQ(gAsked[0].text.rfind("Did Vorn DJ hang or crash when last run?", 0), 0u);
    EXPECT_EQ(gAsked[1].text.rfind("Oops! The program had an abnormal termination.", 0), 0u);
    const LDebugSystemFacts& system = LDebugGetSystemFacts();
    char xi[64];
    // A leftover marker says nothing about module, thread or command, so xi carries only the
    // system: Mac 10.6 would give AbTermOrHang-Mac1006.
    snprintf(xi, sizeof xi, "AbTermOrHang-%s%d%02d", system.name, system.major, system.minor);
    ASSERT_EQ(gOpened.size(), 1u);
    EXPECT_EQ(gOpened[0], std::string(kHost) + "/software/bug.html?software=Vorn&version=3.70&xi=" + xi);
    EXPECT_FALSE(Exists(MarkerPath())) << "after a leftover, this run keeps no marker";
}

TEST_F(RunDiagnosticsTest, SomethingElseEndsTheQuestions)
{
    WriteConsistentMarker();
    // The second button on the first question means the program did not crash, so the follow-up is
    // not shown.
    gAnswer = 2;
    LDebugHangDetectorInit();
    EXPECT_EQ(gAsked.size(), 1u);
    EXPECT_TRUE(gOpened.empty());
}

// With the questions left to the window, nothing stands before it: the
// question waits, one line with the same two answers; "It Crashed" sends the
// report at once (asked once), "Something Else" or putting it away nothing.
TEST_F(RunDiagnosticsTest, AQuestionLeftToTheWindowWaitsAndIsAskedOnce)
{
    const LDebugSystemFacts& system = LDebugGetSystemFacts();
    char xi[64];
    snprintf(xi, sizeof xi, "AbTermOrHang-%s%d%02d", system.name, system.major, system.minor);
    const std::string report = std::string(kHost) + "/software/bug.html?software=Vorn&version=3.70&xi=" + xi;
    for (const int answer : { 1, 2, 0 }) {
        SCOPED_TRACE(answer);
        gOpened.clear();
        // Ends the detector of the previous round, so that Init below starts afresh. The marker
        // and the deferral must both be set before Init, which is where the question arises.
        LDebugHangDetectorDestroy();
        WriteConsistentMarker();
        LDebugDeferQuestions(true);
        LDebugHangDetectorInit();
        // The streamed text is evaluated only when the check fails, so the empty list is not
        // indexed.
        EXPECT_TRUE(gAsked.empty()) << gAsked[0].caption;
        LDebugQuestion question;
        ASSERT_TRUE(LDebugWaitingQuestion(question));
        EXPECT_EQ(std::string(question.text).rfind("Did Vorn DJ hang or crash when last run?", 0), 0u);
        EXPECT_STREQ(question.button1, "It Crashed");
        EXPECT_STREQ(question.button2, "Something Else");
        EXPECT_TRUE(gOpened.empty());
        LDebugAnswerQuestion(answer);
        EXPECT_FALSE(LDebugWaitingQuestion(question)) << "asked once";
        EXPECT_EQ(gOpened, answer == 1 ? std::vector<std::string> { report } : std::vector<std::string> {});
        // The switch is process-wide and would otherwise keep later tests from seeing their
        // alerts.
        LDebugDeferQuestions(false);
    }
}

TEST_F(RunDiagnosticsTest, AMarkerThatDisagreesWithTheClockIsDeletedSilently)
{
    // 12345 seconds would be 12345000 ms, not 999, so the two values cannot describe one moment.
    WriteMarker(12345, 999);
    LDebugHangDetectorInit();
    EXPECT_TRUE(gAsked.empty());
    EXPECT_FALSE(Exists(MarkerPath()));
}

TEST_F(RunDiagnosticsTest, TheMarkerOfARunningInstanceIsLeftAlone)
{
    WriteConsistentMarker();
    const int held = open(MarkerPath().c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    // flock belongs to the open file, not to the process, so this lock conflicts with the
    // detector's own open of the marker even within one process.
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0); // as the running instance holds it
    LDebugHangDetectorInit();
    EXPECT_TRUE(gAsked.empty());
    EXPECT_TRUE(Exists(MarkerPath()));
    close(held);
}

TEST(RunMarkerClock, AgreesOnlyWithinTwoSeconds)
{
    struct Case {
        int64_t nowSeconds;
        int64_t nowMs;
        int32_t recordedSeconds;
        int32_t recordedMs;
        bool agrees;
    };
    const int64_t now = 1700000000;
    // The time elapsed by the seconds is compared with the time elapsed by the milliseconds. In
    // the first row these are 3600000 and 3600150 ms, 150 apart, which agrees. A gap of 1999 ms
    // passes in either direction and 2000 does not. The recorded milliseconds are cut to 32 bits
    // as in a real marker, so the comparison has to survive the wrap.
    const Case cases[] = {
        { now, now * 1000 + 250, int32_t(now - 3600), int32_t(uint32_t((now - 3600) * 1000 + 100)), true },
        { now, now * 1000 + 1999, int32_t(now), int32_t(uint32_t(now * 1000)), true },
        { now, now * 1000 + 2000, int32_t(now), int32_t(uint32_t(now * 1000)), false },
        { now, now * 1000 - 1999, int32_t(now), int32_t(uint32_t(now * 1000)), true },
        { now, now * 1000, int32_t(now), int32_t(uint32_t(now * 1000 + 5000)), false },
        { now, now * 1000, 12345, 999, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(LDebugRunMarkerAgreesWithClock(c.recordedSeconds, c.recordedMs, c.nowSeconds, c.nowMs), c.agrees)
            << c.nowMs - c.nowSeconds * 1000 << " " << c.recordedMs;
}
