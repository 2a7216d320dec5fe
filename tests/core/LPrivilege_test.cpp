/*
 * Checks how LRunCommandWithPrivilege passes a tool and its arguments to the launcher, and how it
 * turns the outcome into 0, 1 or 2. The fixture makes this test program the launcher;
 * LTestChildMode sets how it behaves as a child, and the arguments it received are read back from
 * a file. Further tests cover finding programs through PATH and recognising root as an
 * administrator.
 */
#include "LPrivilege.h"
#include "LProcessInterfaceVoid.h"

#include "support/LTestChild.h"
#include "support/LTestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

constexpr const char* kTrustedTool = "/bin/true";

LProcessInterface& NoJob()
{
    static LProcessInterfaceVoid job;
    return job;
}

// The launcher is this test program, recording what it was asked to run.
class PrivilegeTest : public ::testing::Test {
protected:
    void SetUp() override { LSetPrivilegeLauncher(VORN_TEST_PROGRAM); }
    void TearDown() override { LSetPrivilegeLauncher(nullptr); }
    std::string ArgsFile() const { return m_dir / "launcher-args"; }
    // The file appears only when the launcher has run, so its absence proves that nothing was
    // started.
    bool LauncherRan() const { return access(ArgsFile().c_str(), F_OK) == 0; }
    LTestFolder m_dir;
};

} // namespace

TEST_F(PrivilegeTest, ToolAndHostileArgumentsReachTheLauncherIntact)
{
    // A shell anywhere on the way would split the blanks, run the substitutions or end the command
    // at the semicolon. The closing null marks the end of the list.
    const char* arguments[] = {"/tmp/a b/\"c\"", "$(id)", "`id`", "x;y", nullptr};
    LTestChildMode mode("args", ArgsFile().c_str());
    EXPECT_EQ(LRunCommandWithPrivilege(NoJob(), kTrustedTool, arguments, false), 0);
    EXPECT_EQ(SplitChildArguments(ReadTestFile(ArgsFile())),
              (std::vector<std::string>{kTrustedTool, "/tmp/a b/\"c\"", "$(id)", "`id`", "x;y"}));
}

TEST_F(PrivilegeTest, CancellingThePasswordPromptGivesOneAndFailuresTwo)
{
    const char* none[] = {nullptr};
    {
        // Status 126 from the launcher becomes 1; 127 and the tool's own 3 both become 2. Each
        // mode sits in its own block so that it ends before the next begins.
        LTestChildMode dismissed("args", ArgsFile().c_str(), 126);
        EXPECT_EQ(LRunCommandWithPrivilege(NoJob(), kTrustedTool, none, false), 1);
    }
    {
        LTestChildMode refused("args", ArgsFile().c_str(), 127);
        EXPECT_EQ(LRunCommandWithPrivilege(NoJob(), kTrustedTool, none, false), 2);
    }
    {
        LTestChildMode toolFailed("args", ArgsFile().c_str(), 3);
        EXPECT_EQ(LRunCommandWithPrivilege(NoJob(), kTrustedTool, none, false), 2);
    }
    // A launcher that can't be started counts as a failure too, not as a cancelled prompt.
    LSetPrivilegeLauncher("/nonexistent/pkexec");
    EXPECT_EQ(LRunCommandWithPrivilege(NoJob(), kTrustedTool, none, false), 2);
}

TEST_F(PrivilegeTest, UntrustedToolsAreRefusedBeforeAnythingRuns)
{
    // The file is executable, so the refusal can't be for a missing execute permission.
    ASSERT_TRUE(WriteTestFile(m_dir / "tool", "#!/bin/sh\n", 0755));
    const std::string inTempFolder = m_dir / "tool";
    const std::vector<std::string> refused = {
        "true",                 // would be found through PATH
        "bin/true",             // relative
        "/nonexistent/tool",    // missing
        "/bin",                 // not a file
        inTempFolder,           // a folder others may change (or not root's)
    };
    LTestChildMode mode("args", ArgsFile().c_str());
    const char* none[] = {nullptr};
    for (const std::string& tool : refused) {
        EXPECT_EQ(LRunCommandWithPrivilege(NoJob(), tool.c_str(), none, false), 2) << tool;
        // The result 2 alone would not do, since a launcher that ran and failed gives it as well.
        EXPECT_FALSE(LauncherRan()) << tool;
    }
    // The form that takes a whole command line has to apply the same check to the tool it splits
    // off.
    EXPECT_EQ(LRunCommandWithPrivilege(NoJob(), "true --version", false), 2);
    EXPECT_FALSE(LauncherRan());
}

TEST_F(PrivilegeTest, ACommandLineIsSplitIntoToolAndArguments)
{
    LTestChildMode mode("args", ArgsFile().c_str());
    EXPECT_EQ(LRunCommandWithPrivilege(NoJob(), "/bin/true \"a b\" c", false), 0);
    // Quotes keep "a b" together as one argument and are themselves removed.
    EXPECT_EQ(SplitChildArguments(ReadTestFile(ArgsFile())), (std::vector<std::string>{"/bin/true", "a b", "c"}));
}

TEST(ExecutablePathTest, AbsoluteNamesStayAndBareNamesAreFoundInPath)
{
    char out[260];
    LUnixExecutableGetAbsolutePath(out, "/opt/x/y");
    EXPECT_STREQ(out, "/opt/x/y");
    LUnixExecutableGetAbsolutePath(out, "sh");
    // Must hold before the strrchr below, which would return null for a path without a slash.
    ASSERT_EQ(out[0], '/');
    EXPECT_EQ(access(out, X_OK), 0);
    EXPECT_STREQ(strrchr(out, '/'), "/sh");
    LUnixExecutableGetAbsolutePath(out, "vorn-no-such-program");
    EXPECT_STREQ(out, "");
    // The whole text is looked up as one program name; read as a shell command, it would have
    // found sh.
    LUnixExecutableGetAbsolutePath(out, "sh; id");
    EXPECT_STREQ(out, "");
}

TEST(AdministratorTest, RootAdministers)
{
    if (getuid() != 0)
        GTEST_SKIP() << "needs root";
    EXPECT_TRUE(LIsUserAdministrator());
}
