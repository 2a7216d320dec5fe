// Every test program starts from the same environment, whatever the caller's:
// its own private home, XDG and temporary folders (removed when it ends), UTC, and the
// portable locale unless a test sets another. A test that needs something
// else sets it itself; the display is left as the caller gives it.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int RemoveEntry(const char* path, const struct stat*, int, FTW*)
{
    remove(path);
    return 0;
}

class TestEnvironment {
public:
    TestEnvironment()
    {
        // A test that starts this program afresh to see how it meets a given
        // environment asks for that environment to be left alone.
        if (getenv("VORN_TEST_KEEP_ENVIRONMENT"))
            return;
        // A test program started by another (a child job, a copy run afresh)
        // shares its parent's folders.
        if (getenv("VORN_TEST_HOME"))
            return;
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vorn-test-home.XXXXXX";
        if (!mkdtemp(pattern.data()))
            return;
        m_root = pattern;
        m_owner = getpid();
        setenv("VORN_TEST_HOME", m_root.c_str(), 1);
        SetFolder("HOME", "home");
        SetFolder("XDG_CONFIG_HOME", "home/.config");
        SetFolder("XDG_DATA_HOME", "home/.local/share");
        SetFolder("XDG_CACHE_HOME", "home/.cache");
        SetFolder("XDG_STATE_HOME", "home/.local/state");
        SetFolder("XDG_RUNTIME_DIR", "runtime");
        // Temporary files of the tests and of the programs they start go
        // with the rest.
        SetFolder("TMPDIR", "tmp");
        setenv("TZ", "UTC", 1);
        for (const char* name : { "LANGUAGE", "LC_ALL", "LC_CTYPE", "LC_NUMERIC", "LC_TIME", "LC_COLLATE", "LC_MESSAGES" })
            unsetenv(name);
        setenv("LANG", "C.UTF-8", 1);
    }
    ~TestEnvironment()
    {
        // A forked child that returns through exit() must not remove the
        // parent's folders.
        if (!m_root.empty() && getpid() == m_owner)
            nftw(m_root.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }

private:
    void SetFolder(const char* variable, const char* relative)
    {
        std::string path = m_root;
        std::string rest = relative;
        size_t start = 0;
        while (start <= rest.size()) {
            size_t end = rest.find('/', start);
            if (end == std::string::npos)
                end = rest.size();
            path += "/" + rest.substr(start, end - start);
            mkdir(path.c_str(), 0700);
            start = end + 1;
        }
        setenv(variable, path.c_str(), 1);
    }

    std::string m_root;
    pid_t m_owner = 0;
};

TestEnvironment gTestEnvironment;

// Prints the order's seed so that a failure in a shuffled run can be replayed
// with --gtest_random_seed.
class PrintShuffleSeed : public testing::Environment {
public:
    void SetUp() override
    {
        if (GTEST_FLAG_GET(shuffle))
            printf("Cases shuffled: replay with --gtest_shuffle --gtest_random_seed=%d\n",
                testing::UnitTest::GetInstance()->random_seed());
    }
};

testing::Environment* const gPrintShuffleSeed = testing::AddGlobalTestEnvironment(new PrintShuffleSeed);

} // namespace
