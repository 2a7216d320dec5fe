#include "LApplication.h"
#include "LAppFolder.h"
#include "LFileURL.h"
#include "LCaption.h"
#include "LFile.h"
#include "support/LTestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <spawn.h>
#include <sys/stat.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr const char* kReportVariable = "VORN_TEST_BUNDLE_REPORT";
// With it, the child reports where it finds the helper program of that name.
constexpr const char* kHelperVariable = "VORN_TEST_BUNDLE_HELPER";

// Sets a variable for one test and puts the old value back.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        const char* old = getenv(name);
        m_had = old != nullptr;
        if (old)
            m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_had)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had = false;
    std::string m_old;
};

} // namespace

TEST(Captions, MenuItemsAndDisplay)
{
    struct Case
    {
        const char* caption;
        const char* menu;
        bool tab;
        const char* display;
    };
    const Case cases[] = {
        {"&Open\tCtrl+O", "Open", true, "Open\tCtrl+O"},
        {"Save && Quit", "Save & Quit", false, "Save & Quit"},
        {"&&&x", "&x", false, "&x"},
        {"Trailing&", "Trailing", false, "Trailing"},
        {"\tOnly hint", "", true, "\tOnly hint"},
        {"Plain", "Plain", false, "Plain"},
    };
    for (const Case& c : cases) {
        char out[kMaxPathBytes];
        char* tab = LPrepareForMenuItem(out, c.caption);
        EXPECT_STREQ(out, c.menu) << c.caption;
        if (c.tab)
            EXPECT_EQ(tab, out + strlen(out)) << c.caption;
        else
            EXPECT_EQ(tab, nullptr) << c.caption;
        LPrepareForDisplay(out, c.caption);
        EXPECT_STREQ(out, c.display) << c.caption;
    }
    char out[kMaxPathBytes] = "junk";
    EXPECT_EQ(LPrepareForMenuItem(out, nullptr), nullptr);
    EXPECT_STREQ(out, "");
}

TEST(Captions, GtkMnemonics)
{
    struct Case
    {
        const char* caption;
        const char* label;
    };
    const Case cases[] = {
        {"&Open", "_Open"},
        {"Save && Quit", "Save & Quit"},
        {"snake_case &file", "snake__case _file"},
        {"Trailing&", "Trailing"},
        {"&Play\tSpace", "_Play\tSpace"},
    };
    for (const Case& c : cases) {
        char out[kMaxPathBytes];
        LPrepareForGtkLabel(out, c.caption);
        EXPECT_STREQ(out, c.label) << c.caption;
    }
    char out[kMaxPathBytes];
    char* tab = LPrepareForGtkMenuItem(out, "&Play\tSpace");
    EXPECT_STREQ(out, "_Play");
    EXPECT_EQ(tab, out + 5);
    // A doubled underscore is never split at the length limit.
    std::string longCaption = std::string(kMaxPathChars - 1, 'a') + "_";
    LPrepareForGtkLabel(out, longCaption.c_str());
    EXPECT_EQ(strlen(out), kMaxPathChars - 1);
}

TEST(FileUrls, RoundTripOfUnusualNames)
{
    LTestFolder folder;
    const char* names[] = {"with space.mp3", "100% mix.wav", "Café Ünïcode ♫.flac", "a#b?c.ogg"};
    for (const char* name : names) {
        std::string path = folder / name;
        ASSERT_TRUE(WriteTestFile(path, "x"));
        LFileURL url;
        ASSERT_TRUE(url.CreateFromFullPath(path.c_str()));
        std::string text = url.Get();
        EXPECT_EQ(text.rfind("file:///", 0), 0u);
        EXPECT_EQ(text.find(' '), std::string::npos);
        EXPECT_EQ(text.find('?'), std::string::npos);
        EXPECT_FALSE(url.IsFolder());
        char back[kMaxPathBytes];
        ASSERT_TRUE(url.GetFileReference(back, sizeof back)) << text;
        EXPECT_EQ(std::string(back), path);
    }
    LFileURL url;
    ASSERT_TRUE(url.CreateFromFullPath(folder.Path().c_str()));
    EXPECT_TRUE(url.IsFolder());
    ASSERT_TRUE(url.CreateFromFullPath((folder / "missing").c_str()));
    char back[kMaxPathBytes];
    EXPECT_FALSE(url.GetFileReference(back, sizeof back));
    EXPECT_FALSE(url.CreateFromFullPath(""));
    EXPECT_EQ(url.Get(), nullptr);
}

TEST(FileUrls, DecodeRefusesBrokenEscapes)
{
    std::string path;
    EXPECT_TRUE(LFileURL::Decode("/a%20b", path));
    EXPECT_EQ(path, "/a b");
    EXPECT_FALSE(LFileURL::Decode("/a%2", path));
    EXPECT_FALSE(LFileURL::Decode("/a%zz", path));
    EXPECT_FALSE(LFileURL::Decode("/a%00b", path));
}

TEST(AppFolder, ResourcesFolderFromTheEnvironment)
{
    LTestFolder folder;
    ScopedEnv resources("VORN_RESOURCES_DIR", folder.Path().c_str());
    char out[kMaxPathBytes];
    ASSERT_TRUE(LGetInstalledApplicationResourcesFolder(out, sizeof out));
    EXPECT_EQ(std::string(out), folder.Path());
    LGetInstalledApplicationDUDResourcesFolder(out);
    EXPECT_EQ(std::string(out), folder / "resources");
    EXPECT_TRUE(LHasApplicationResources());
    LFile::GetHelpFolder(out);
    EXPECT_EQ(std::string(out), folder / "help/");
    char tiny[4];
    EXPECT_FALSE(LGetInstalledApplicationResourcesFolder(tiny, sizeof tiny));
    EXPECT_STREQ(tiny, "");

    EXPECT_EQ(LGetExpectedApplicationResourcesFolder(), folder.Path());
    {
        // A named folder that is not there is not replaced by another: the
        // program says it has none, and which one it looked for.
        ScopedEnv missing("VORN_RESOURCES_DIR", (folder / "gone").c_str());
        EXPECT_FALSE(LHasApplicationResources());
        EXPECT_FALSE(LGetInstalledApplicationResourcesFolder(out, sizeof out));
        EXPECT_EQ(LGetExpectedApplicationResourcesFolder(), folder / "gone");
    }

    LApplication::GetRefFromResourcesRefTxt(out);
    EXPECT_STREQ(out, "");
    ASSERT_EQ(mkdir((folder / "resources").c_str(), 0755), 0);
    ASSERT_TRUE(WriteTestFile(folder / "resources/ref.txt", "partner-42\r\nsecond line\n"));
    LApplication::GetRefFromResourcesRefTxt(out);
    EXPECT_STREQ(out, "partner-42");
}

// Run as a child from a copied executable: reports what it finds.
TEST(AppFolder, ChildReport)
{
    const char* report = getenv(kReportVariable);
    if (!report)
        GTEST_SKIP() << "runs only as the child of InstalledLayoutIsFoundFromTheExecutable";
    char out[kMaxPathBytes];
    LGetInstalledApplicationResourcesFolder(out, sizeof out);
    std::string line = std::string(out) + "|" + (LHasApplicationResources() ? "bundled" : "bare") + "|" +
                       LGetExpectedApplicationResourcesFolder();
    if (const char* helper = getenv(kHelperVariable))
        line = LFindHelperProgram(helper);
    ASSERT_TRUE(WriteTestFile(report, line));
}

TEST(AppFolder, InstalledLayoutIsFoundFromTheExecutable)
{
    LTestFolder folder;
    std::string bin = folder / "prefix/bin";
    std::string share = folder / "prefix/share/vorndj";
    // With the prefix ~/.local this is the user's data folder: never taken
    // for the resources, so removing either leaves the other.
    std::string userData = folder / "prefix/share/vorn";
    ASSERT_TRUE(LFile::CreateFolderTree(bin.c_str()));
    ASSERT_TRUE(LFile::CopyFile(VORN_TEST_PROGRAM, (bin + "/vorndj-test").c_str()));
    ScopedEnv unset("VORN_RESOURCES_DIR", nullptr);

    auto run = [&](const char* helper = nullptr) {
        std::string report = folder / "report";
        // Each answer is the child's own: an earlier one is gone.
        unlink(report.c_str());
        std::string variable = std::string(kReportVariable) + "=" + report;
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            env.push_back(*e);
        env.push_back(variable);
        if (helper)
            env.push_back(std::string(kHelperVariable) + "=" + helper);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string program = bin + "/vorndj-test";
        std::string filter = "--gtest_filter=AppFolder.ChildReport";
        char* argv[] = {program.data(), filter.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid;
        int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            return std::string("<spawn failed>");
        int status;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || access(report.c_str(), F_OK) != 0)
            return std::string("<the child did not report>");
        return ReadTestFile(report);
    };
    EXPECT_EQ(run(), "|bare|" + share) << "the folder a message names";
    ASSERT_TRUE(LFile::CreateFolderTree(userData.c_str()));
    EXPECT_EQ(run(), "|bare|" + share);
    ASSERT_TRUE(LFile::CreateFolderTree(share.c_str()));
    EXPECT_EQ(run(), share + "|bundled|" + share);

    // Helper programs: installed in <prefix>/libexec/vorn, and beside the
    // executable in the build tree (which wins); a plain file, a folder or
    // a name with a slash is no helper.
    const std::string libexec = folder / "prefix/libexec/vorn";
    ASSERT_TRUE(LFile::CreateFolderTree(libexec.c_str()));
    EXPECT_EQ(run("amrdec2"), "");
    ASSERT_TRUE(WriteTestFile(libexec + "/amrdec2", "#!/bin/sh\n"));
    EXPECT_EQ(run("amrdec2"), "") << "not executable";
    ASSERT_EQ(chmod((libexec + "/amrdec2").c_str(), 0755), 0);
    EXPECT_EQ(run("amrdec2"), libexec + "/amrdec2");
    ASSERT_TRUE(WriteTestFile(bin + "/amrdec2", "#!/bin/sh\n"));
    ASSERT_EQ(chmod((bin + "/amrdec2").c_str(), 0755), 0);
    EXPECT_EQ(run("amrdec2"), bin + "/amrdec2");
    ASSERT_TRUE(LFile::CreateFolderTree((libexec + "/folder").c_str()));
    EXPECT_EQ(run("folder"), "");
    EXPECT_EQ(run("../vorn/amrdec2"), "");
}
