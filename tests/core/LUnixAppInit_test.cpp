/*
 * Tests what process start-up leaves behind: the saved argument list, file mask, locale, open-file
 * limit, log folder and main-thread registration, and also the facts read about memory and
 * processor. Most tests build a StartUp, run it and then inspect globals such as gargc, gargv and
 * gLogFolder. Checks that change resource limits run in a forked child, and the locale check runs
 * in a fresh copy of the program, because those settings belong to the whole process. The fixture
 * points the user data folder at a temporary one before start-up runs.
 */
#include "LDebugThreadHooks.h"
#include "LProcessFacts.h"
#include "LThread.h"
#include "LUnixAppInit.h"

#include "FreshTestProcess.h"
#include "ProcessTestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs check in a child process (start-up settles process-wide state once)
// and returns whether it passed.
bool PassesInChild(const std::function<bool()>& check)
{
    // Buffered output is written out before the fork; otherwise the child would inherit a copy
    // that could appear twice.
    fflush(nullptr);
    pid_t child = fork();
    if (child < 0)
        return false;
    // _exit skips the exit handlers and static destructors that the child shares with the test
    // program.
    if (child == 0)
        _exit(check() ? 0 : 1);
    int status = 0;
    // A child ended by a signal fails WIFEXITED, so a crash inside the check counts as not passed.
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Start-up over a list of arguments, with the data folder in a test folder.
class StartUp {
public:
    // The pointers in m_argv lead into the strings of m_texts, which must not change afterwards.
    // Start-up keeps these same pointers in gargv, so the object has to stay alive for as long as
    // a test reads gargv.
    explicit StartUp(std::vector<std::string> arguments) : m_texts(std::move(arguments))
    {
        for (std::string& text : m_texts)
            m_argv.push_back(text.data());
        // The list ends in a null pointer like the one main receives; Run leaves it out of the
        // count.
        m_argv.push_back(nullptr);
    }
    bool Run() { return LUnixAppInitCommon(int(m_texts.size()), m_argv.data()); }
    char* Argument(size_t index) { return m_argv[index]; }

private:
    std::vector<std::string> m_texts;
    std::vector<char*> m_argv;
};

std::vector<std::string> SavedArguments()
{
    std::vector<std::string> saved;
    for (int i = 0; i < gargc; ++i)
        saved.emplace_back(gargv[i]);
    return saved;
}

class LUnixAppInitTest : public ::testing::Test {
protected:
    // Declared before m_environment because members are built in this order and the variable needs
    // the folder's path.
    TemporaryFolder m_data;
    ScopedEnvironment m_environment { "XDG_DATA_HOME", m_data.Path().c_str() };
};

} // namespace

TEST_F(LUnixAppInitTest, ArgumentListDropsTheOldLauncherArgumentOnlyInPositionOne)
{
    struct Case {
        std::vector<std::string> arguments, saved;
    };
    // An argument that starts with -psn is dropped from position one: both -psn_0_123 and the bare
    // -psn go. The shorter -ps stays, and so does -psn in position two.
    const Case cases[] = {
        { { "program", "-psn_0_123", "-installer" }, { "program", "-installer" } },
        { { "program", "-exe", "-psn" }, { "program", "-exe", "-psn" } },
        { { "program", "-psn" }, { "program" } },
        { { "program", "-ps" }, { "program", "-ps" } },
        { { "program" }, { "program" } },
        { { "program", "-exe", "job", "data" }, { "program", "-exe", "job", "data" } },
    };
    for (const Case& c : cases) {
        StartUp startUp(c.arguments);
        ASSERT_TRUE(startUp.Run());
        // The remainder keeps the index in range: with one argument, 1 % 1 is 0 and the program
        // name is printed; with three, 1 % 3 picks the argument under test.
        EXPECT_EQ(SavedArguments(), c.saved) << c.arguments[1 % c.arguments.size()];
        EXPECT_EQ(gargc, int(c.saved.size()));
        EXPECT_EQ(gargv[gargc], nullptr);
        // Both sides are char pointers, so this compares addresses and not text.
        EXPECT_EQ(gargv[0], startUp.Argument(0)) << "the process's own texts, not copies";
    }
}

TEST_F(LUnixAppInitTest, RemoveCommandLineArgument)
{
    struct Case {
        int index;
        std::vector<std::string> saved;
    };
    // Index 0 is a valid choice and moves "first" into the program name's place. The list has
    // three entries, so 3 and -1 are out of range and leave it unchanged.
    const Case cases[] = {
        { 1, { "program", "-surveysched" } },
        { 0, { "first", "-surveysched" } },
        { 2, { "program", "first" } },
        { 3, { "program", "first", "-surveysched" } },
        { -1, { "program", "first", "-surveysched" } },
    };
    for (const Case& c : cases) {
        StartUp startUp({ "program", "first", "-surveysched" });
        ASSERT_TRUE(startUp.Run());
        LRemoveCommandLineArgument(c.index);
        EXPECT_EQ(SavedArguments(), c.saved) << c.index;
        EXPECT_EQ(gargv[gargc], nullptr) << c.index;
    }
}

TEST_F(LUnixAppInitTest, KeepsTheUsersFileCreationMask)
{
    const mode_t previous = umask(027);
    StartUp startUp({ "program" });
    ASSERT_TRUE(startUp.Run());
    // umask returns the mask it replaces, so this one call reads the mask start-up left and puts
    // the earlier one back.
    EXPECT_EQ(umask(previous), mode_t(027));
}

// Runs in a fresh copy of this program (see below): start-up fixes the locale
// once per process, so only a clean process shows what the environment gives.
TEST(LUnixAppInitFreshProcess, DISABLED_ReportsTheLocaleAfterStartUp)
{
    // The DISABLED_ prefix keeps this test out of ordinary runs; the next test starts it by its
    // full name and hands over the expected locale in a variable.
    StartUp startUp({ "program" });
    ASSERT_TRUE(startUp.Run());
    char number[16];
    // Formatting a number shows the decimal point really in use, beyond the name the locale
    // reports.
    snprintf(number, sizeof number, "%.1f", 1.5);
    EXPECT_STREQ(setlocale(LC_CTYPE, nullptr), getenv("VORN_EXPECTED_CTYPE"));
    EXPECT_STREQ(setlocale(LC_NUMERIC, nullptr), "C");
    EXPECT_STREQ(number, "1.5");
}

TEST_F(LUnixAppInitTest, LocaleComesFromTheEnvironmentAndNumbersStayPortable)
{
    struct Case {
        std::vector<std::string> environment;
        const char* ctype;
    };
    // The third case asks for another LC_NUMERIC, yet the child still expects "C" for numbers.
    const Case cases[] = {
        { { "LC_ALL=C.UTF-8" }, "C.UTF-8" },
        { { "LANG=C.UTF-8" }, "C.UTF-8" },
        { { "LANG=C.UTF-8", "LC_NUMERIC=C.UTF-8" }, "C.UTF-8" },
        { {}, "C" }, // nothing set: the portable locale
    };
    for (const Case& c : cases) {
        std::vector<std::string> environment = c.environment;
        environment.push_back(std::string("VORN_EXPECTED_CTYPE=") + c.ctype);
        environment.push_back("XDG_DATA_HOME=" + m_data.Path());
        environment.push_back("VORN_TEST_KEEP_ENVIRONMENT=1");
        // Variables that are unset here are left out instead of being passed on as empty.
        for (const char* kept : { "ASAN_OPTIONS", "UBSAN_OPTIONS", "PATH" })
            if (const char* value = getenv(kept))
                environment.push_back(std::string(kept) + "=" + value);
        EXPECT_EQ(RunFreshTestProcess("LUnixAppInitFreshProcess.DISABLED_ReportsTheLocaleAfterStartUp", environment), 0)
            << (c.environment.empty() ? "(empty environment)" : c.environment.front());
    }
}

TEST_F(LUnixAppInitTest, RaisesTheOpenFileLimitTo4096ButNeverLowersIt)
{
    rlimit limit {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    struct Case {
        rlim_t before, after;
    };
    // A soft limit can't pass the hard one: from 256 the result is 4096, or 1024 where the hard
    // limit is 1024.
    std::vector<Case> cases = { { 256, std::min<rlim_t>(4096, limit.rlim_max) } };
    // The case that must stay at 8192 is added only where the hard limit leaves room for it.
    if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > 8192)
        cases.push_back({ 8192, 8192 });
    for (const Case& c : cases)
        EXPECT_TRUE(PassesInChild([c] {
            rlimit limit {};
            getrlimit(RLIMIT_NOFILE, &limit);
            limit.rlim_cur = c.before;
            if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
                return false;
            StartUp startUp({ "program" });
            startUp.Run();
            getrlimit(RLIMIT_NOFILE, &limit);
            return limit.rlim_cur == c.after;
        })) << c.before;
}

TEST_F(LUnixAppInitTest, MakesTheLogFolderInTheUserDataFolder)
{
    StartUp startUp({ "program" });
    ASSERT_TRUE(startUp.Run());
    const std::string expected = m_data.Path() + "/vorn/Logs";
    EXPECT_EQ(std::string(gLogFolder), expected);
    // The folder must exist on disk; a correct path in gLogFolder isn't enough.
    struct stat status {};
    ASSERT_EQ(stat(expected.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
}

namespace {
std::vector<std::string> gRegisteredThreads;
bool gRegisteredOnMainThread = false;
void RecordThread(const char* name)
{
    gRegisteredThreads.emplace_back(name);
    gRegisteredOnMainThread = LIsMainThread();
}
} // namespace

TEST_F(LUnixAppInitTest, RegistersTheMainThreadWithTheDiagnostics)
{
    LDebugThreadHooks hooks;
    hooks.startThread = RecordThread;
    // The hooks go in before start-up so that the registration made during it is recorded, and
    // empty ones replace them afterwards so that later threads aren't.
    LDebugThreadInstallHooks(hooks);
    StartUp startUp({ "program" });
    ASSERT_TRUE(startUp.Run());
    LDebugThreadInstallHooks(LDebugThreadHooks {});
    EXPECT_EQ(gRegisteredThreads, std::vector<std::string> { "MAIN" });
    EXPECT_TRUE(gRegisteredOnMainThread);
}

TEST(LProcessFacts, MemoryLimitIsTheDataSegmentLimitOrNone)
{
    rlimit limit {};
    ASSERT_EQ(getrlimit(RLIMIT_DATA, &limit), 0);
    // An unprivileged process can't raise its hard limit, so the unlimited case is tried only
    // where that limit is already infinite. It must read as 4294967295, the largest 32-bit value.
    if (limit.rlim_max == RLIM_INFINITY) {
        EXPECT_TRUE(PassesInChild([] {
            rlimit unlimited { RLIM_INFINITY, RLIM_INFINITY };
            return setrlimit(RLIMIT_DATA, &unlimited) == 0 && LMemoryGetFreeHeapSize() == 4294967295u;
        }));
    }
    EXPECT_TRUE(PassesInChild([] {
        rlimit limit {};
        getrlimit(RLIMIT_DATA, &limit);
        limit.rlim_cur = rlim_t(6) << 40; // 6 TiB: above 32 bits
        // Where the hard limit is lower, the case can't be set up and counts as passed.
        if (limit.rlim_max != RLIM_INFINITY && limit.rlim_cur > limit.rlim_max)
            return true;
        return setrlimit(RLIMIT_DATA, &limit) == 0 && LMemoryGetFreeHeapSize() == kMemoryNoKnownLimit;
    }));
    // A small limit is only read, never tried: an ASan process could not live with it.
    EXPECT_TRUE(PassesInChild([] {
        rlimit limit {};
        getrlimit(RLIMIT_DATA, &limit);
        // 3 GiB is 3221225472, which still fits in 32 bits, so the exact figure must come back.
        limit.rlim_cur = rlim_t(3) << 30; // 3 GiB
        if (limit.rlim_max != RLIM_INFINITY && limit.rlim_cur > limit.rlim_max)
            return true;
        return setrlimit(RLIMIT_DATA, &limit) == 0 && LMemoryGetFreeHeapSize() == (uint32_t(3) << 30);
    }));
}

TEST(LProcessFacts, ProcessorFeaturesAreSetBeforeMain)
{
    EXPECT_TRUE(gbOptCPUSupportRun);
#if defined(__x86_64__)
    // Every 64-bit x86 processor has these.
    EXPECT_TRUE(gbOptCPUSupportMMX);
    EXPECT_TRUE(gbOptCPUSupportSSE);
    EXPECT_TRUE(gbOptCPUSupportSSE2);
#else
    EXPECT_FALSE(gbOptCPUSupportMMX);
#endif
}
