// The installer step and its bookkeeping: when a start installs, what an
// install or upgrade records, and how the shipped tree is copied (hidden
// names kept, files replaced, extra files left, nothing group- or
// world-writable).
#include "LInstaller.h"
#include "LSettingsDomainFile.h"

#include "CmdCounts.h"
#include "LFile.h"
#include "LXMLSetting.h"
#include "ServicesTestSupport.h"
#include "ChildProgram.h"
#include "TempPath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ftw.h>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Setting(const char* section, const char* name)
{
    char value[kSettingValueBytes];
    _LUserSettingGetString(section, name, "<none>", value);
    return value;
}

void WriteText(const std::string& path, const std::string& text, mode_t mode = 0644)
{
    // The unnamed stream is destroyed at the end of this statement, so the text is flushed and the
    // file closed before the mode changes or anyone reads it.
    std::ofstream(path) << text;
    // Creation modes are narrowed by the umask; an explicit chmod gives the fixtures exactly the
    // bits asked for, such as 0666 or 0777.
    chmod(path.c_str(), mode);
}

// Every mode below root that lets group or others write, as "path mode".
std::string gWritable;
// Callback for nftw, which passes no user data, so the hits gather in gWritable. The caller must
// empty that string before the walk.
int NoteWritable(const char* path, const struct stat* st, int, FTW*)
{
    // Links are left out because Linux reports their own mode as 0777, which says nothing about
    // who may write the target.
    if (!S_ISLNK(st->st_mode) && (st->st_mode & (S_IWGRP | S_IWOTH)) != 0)
        gWritable += std::string(path) + " ";
    // Any other value would end the walk at this entry.
    return 0;
}

// Gives each test its own temporary root, an empty shipped-resources folder named by
// VORN_RESOURCES_DIR, and no installer hooks. The base fixture is set up first and torn down last,
// so the settings helpers work throughout.
class InstallerTest : public MakerServicesTest {
protected:
    void SetUp() override
    {
        MakerServicesTest::SetUp();
        std::string pattern = testsupport::TempPattern("installer");
        // mkdtemp fills in the pattern in place, so root can only be taken from it afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        const char* old = std::getenv("VORN_RESOURCES_DIR");
        if (old)
            oldResources = old;
        resources = root + "/share";
        // No "install" folder is made inside it; a test that wants files copied must create one.
        ASSERT_EQ(mkdir(resources.c_str(), 0755), 0);
        setenv("VORN_RESOURCES_DIR", resources.c_str(), 1);
        LInstallerSetHooks({});
    }
    void TearDown() override
    {
        if (oldResources)
            setenv("VORN_RESOURCES_DIR", oldResources->c_str(), 1);
        else
            unsetenv("VORN_RESOURCES_DIR");
        LInstallerSetHooks({});
        RemoveTestTree(root.c_str());
        // LInstallerMain copies into the shared folder, so it is removed as well as root;
        // otherwise copied files would still be there for the next test.
        char shared[kMaxPathBytes];
        LFile::GetSharedDataFolderApp(shared);
        RemoveTestTree(shared);
        MakerServicesTest::TearDown();
    }

    std::string root;
    std::string resources;
    // Empty optional means the variable was not set at all, in which case TearDown unsets it
    // rather than leaving an empty value.
    std::optional<std::string> oldResources;
};

struct ShouldInstallCase {
    const char* name;
    const char* installDate; // null: missing
    const char* version;     // null: missing
    int64_t executableTime;
    bool expected;
};

// An install is due when the date is missing, empty or -1, when the version text is not exactly
// "3.70", or when the executable is newer than the date. With date 1000, time 1000 is not newer
// but 1001 is. A date of "soon" behaves as 0, so time 5 installs and time 0 does not.
TEST_F(InstallerTest, ShouldInstallFollowsDateVersionAndExecutableTime)
{
    const ShouldInstallCase cases[] = {
        {"first start", nullptr, "3.70", 0, true},
        {"empty date", "", "3.70", 0, true},
        {"date -1", "-1", "3.70", 0, true},
        {"date not a number, executable after 1970", "soon", "3.70", 5, true},
        {"date not a number, executable at 1970", "soon", "3.70", 0, false},
        {"installed at the executable's time", "1000", "3.70", 1000, false},
        {"executable replaced after the install", "1000", "3.70", 1001, true},
        {"older executable", "1000", "3.70", 999, false},
        {"3.7 is another version", "1000", "3.7", 0, true},
        {"3.700 is another version", "1000", "3.700", 0, true},
        {"no version", "1000", nullptr, 0, true},
    };
    for (const ShouldInstallCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Settings outlast a case, so the section is cleared to make a null column really mean a
        // missing setting.
        ASSERT_TRUE(LUserSettingDeleteSection("Settings"));
        if (c.installDate)
            Set("Settings", "InstallDate", c.installDate);
        if (c.version)
            Set("Settings", "CurrentVersion", c.version);
        EXPECT_EQ(LUnixInstallShouldInstallForExecutableTime(c.executableTime), c.expected);
    }
}

struct BookkeepingCase {
    const char* name;
    std::map<std::string, std::string> before; // "Settings" names
    // Expected InstallDateFirst after the install: either the earlier date kept, or 5000, the time
    // the test passes in.
    const char* installDateFirst;
    const char* previousVersion; // "<none>": not written
};

// The hooks set below capture nothing, so they report through these globals.
int gOnInstallCalls = 0;
std::string gInstallExe;

// Each case starts from cleared sections, plants earlier values and leftovers, installs at the
// fixed time 5000 and compares what is stored. A usable first date such as 1234 survives while
// InstallDate becomes 5000; "0" and "june" are not usable and give way to 5000.
TEST_F(InstallerTest, BookkeepingRecordsFirstInstallAndUpgrades)
{
    const BookkeepingCase cases[] = {
        {"first install", {}, "5000", "<none>"},
        {"upgrade from 3.60 keeps the first date", {{"CurrentVersion", "3.60"}, {"InstallDateFirst", "1234"}},
         "1234", "3.60"},
        {"3.7 is recorded as the previous version", {{"CurrentVersion", "3.7"}}, "5000", "3.7"},
        {"reinstall of the same version", {{"CurrentVersion", "3.70"}, {"InstallDateFirst", "77"}}, "77", "<none>"},
        {"first date 0 is replaced", {{"InstallDateFirst", "0"}}, "5000", "<none>"},
        {"first date not a number is replaced", {{"InstallDateFirst", "june"}}, "5000", "<none>"},
    };
    LInstallerSetHooks({[] { ++gOnInstallCalls; }, [](const char* exe) { gInstallExe = exe; }});
    for (const BookkeepingCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(LUserSettingDeleteSection("Settings"));
        ASSERT_TRUE(LUserSettingDeleteSection("Software"));
        for (const auto& [name, value] : c.before)
            Set("Settings", name.c_str(), value);
        // These three settings and the counts file stand for state from before the install, and
        // all four must be gone afterwards.
        Set("Settings", "Thanks", "1");
        Set("Software", "SVar", "ab");
        Set("Software", "__SVar", "companion");
        char counts[kMaxPathBytes];
        ASSERT_TRUE(CmdCounts::GetFilePath(counts));
        WriteText(counts, "counts", 0600);
        // Reset for each case, so the later count of 1 means exactly one call for this install.
        gOnInstallCalls = 0;
        gInstallExe.clear();

        LUnixInstallCommonAt(5000);

        EXPECT_EQ(Setting("Settings", "InstallDate"), "5000");
        EXPECT_EQ(Setting("Settings", "InstallDateFirst"), c.installDateFirst);
        EXPECT_EQ(Setting("Settings", "CurrentVersion"), "3.70");
        // Versions are compared as text: "3.7" differs from "3.70" and is recorded, while an equal
        // "3.70" leaves no previous version.
        EXPECT_EQ(Setting("Settings", "PreviousVersion"), c.previousVersion);
        EXPECT_EQ(Setting("Settings", "Thanks"), "<none>");
        EXPECT_EQ(Setting("Software", "SVar"), "<none>");
        EXPECT_EQ(Setting("Software", "__SVar"), "<none>");
        EXPECT_FALSE(LFile::Exists(counts));
        EXPECT_EQ(gOnInstallCalls, 1);
        // Only part of the path is checked, since the build folder in front of it can vary.
        EXPECT_NE(gInstallExe.find("test_services_LInstaller"), std::string::npos) << gInstallExe;
    }
}

TEST_F(InstallerTest, TheBookkeepingIsOneWriteOfTheSettingsFile)
{
    // With these values the install has to replace, add and delete settings across two sections,
    // so separate saves would show up as several renames.
    Set("Settings", "CurrentVersion", "3.60");
    Set("Software", "SVar", "ab");
    const std::string file = LSettingsDomainFile(kUserSettingsDomain).Path();
    // The folder is watched instead of the file, because a rename puts a new file under the name
    // and a watch on the old one would not follow it.
    const std::string folder = file.substr(0, file.rfind('/'));
    const std::string name = file.substr(file.rfind('/') + 1);
    // Without IN_NONBLOCK the read loop below would hang once the queued events were used up; with
    // it, read returns -1 and the loop ends.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Added after the two Set calls and before the install, so only the install's own writes are
    // counted.
    ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);

    LUnixInstallCommonAt(5000);

    // A settings file is written whole under another name and renamed.
    int writes = 0;
    alignas(inotify_event) char buffer[16384];
    for (ssize_t got; (got = read(watch, buffer, sizeof buffer)) > 0;)
        for (char* p = buffer; p < buffer + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            // Only a rename onto the settings file's name counts. Close-write events are also
            // queued but add nothing, and the length test comes before the name is read.
            writes += (event->mask & IN_MOVED_TO) != 0 && event->len > 0 && name == event->name;
            // Records vary in size: a fixed header followed by len bytes of padded name. Stepping
            // by the header alone would land inside the name.
            p += sizeof(inotify_event) + event->len;
        }
    close(watch);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(Setting("Settings", "InstallDate"), "5000");
    EXPECT_EQ(Setting("Settings", "PreviousVersion"), "3.60");
    EXPECT_EQ(Setting("Settings", "CurrentVersion"), "3.70");
    EXPECT_EQ(Setting("Software", "SVar"), "<none>");
    // The install must not return with staging still switched on.
    EXPECT_FALSE(LUserSettingIsStaging());
}

TEST_F(InstallerTest, CopyKeepsHiddenNamesReplacesFilesAndLeavesExtraFiles)
{
    const std::string source = root + "/source";
    const std::string destination = root + "/destination/nested";
    // The empty entry creates the source folder itself, and parents come before children because
    // mkdir makes one level at a time.
    for (const char* folder : {"", "/__MACOSX", "/sub", "/sub/deeper"})
        ASSERT_EQ(mkdir((source + folder).c_str(), 0755), 0);
    WriteText(source + "/a.txt", "new a");
    WriteText(source + "/.hidden", "hidden");
    WriteText(source + "/__MACOSX/x", "x");
    WriteText(source + "/sub/deeper/b.txt", "b");
    // A link back up the tree is walked once, not for ever.
    ASSERT_EQ(symlink("..", (source + "/sub/up").c_str()), 0);
    ASSERT_TRUE(LFile::CreateFolderTree(destination.c_str()));
    WriteText(destination + "/a.txt", "old a");
    WriteText(destination + "/extra.txt", "mine");

    LInstallCopyFolderFiles(source.c_str(), source.c_str(), destination.c_str());

    EXPECT_EQ(ReadTextFile(destination + "/a.txt"), "new a");
    EXPECT_EQ(ReadTextFile(destination + "/extra.txt"), "mine");
    EXPECT_EQ(ReadTextFile(destination + "/.hidden"), "hidden");
    EXPECT_EQ(ReadTextFile(destination + "/__MACOSX/x"), "x");
    EXPECT_EQ(ReadTextFile(destination + "/sub/deeper/b.txt"), "b");
    // The link points back at source, so walking through it again would have produced another
    // "sub" below "sub/up".
    EXPECT_FALSE(LFile::Exists((destination + "/sub/up/sub").c_str()));
}

// A missing source must not leave even an empty destination folder behind.
TEST_F(InstallerTest, CopyOfMissingSourceMakesNothing)
{
    const std::string destination = root + "/destination";
    LInstallCopyFolderFiles((root + "/none").c_str(), (root + "/none").c_str(), destination.c_str());
    EXPECT_FALSE(LFile::Exists(destination.c_str()));
}

TEST_F(InstallerTest, InstallerStepCopiesShippedTreeWithoutGroupOrOtherWrite)
{
    const std::string install = resources + "/install";
    ASSERT_EQ(mkdir(install.c_str(), 0777), 0);
    ASSERT_EQ(mkdir((install + "/presets").c_str(), 0777), 0);
    chmod(install.c_str(), 0777); // past the umask
    chmod((install + "/presets").c_str(), 0777);
    WriteText(install + "/presets/house.xml", "<p/>", 0666);
    WriteText(install + "/tool", "#!/bin/sh\n", 0777);
    ASSERT_EQ(mkdir((resources + "/resources").c_str(), 0755), 0);
    // Two lines, so that the check for "mag42" shows only the first one becomes the Ref setting.
    WriteText(resources + "/resources/ref.txt", "mag42\nsecond line\n");

    ASSERT_TRUE(LInstallerMain());

    char shared[kMaxPathBytes];
    LFile::GetSharedDataFolderApp(shared);
    const std::string destination = shared;
    EXPECT_EQ(ReadTextFile(destination + "/presets/house.xml"), "<p/>");
    // The string is global and keeps earlier hits until cleared.
    gWritable.clear();
    // FTW_PHYS reports links themselves instead of following them, so the walk stays inside the
    // tree; 16 limits the folders held open at once.
    nftw(destination.c_str(), NoteWritable, 16, FTW_PHYS);
    EXPECT_EQ(gWritable, "");
    struct stat st;
    ASSERT_EQ(stat((destination + "/tool").c_str(), &st), 0);
    // The install takes away only group and other write: 0777 becomes 0755 with its execute bits
    // kept, and 0666 becomes 0644. The mask 07777 would also reveal stray set-id or sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    ASSERT_EQ(stat((destination + "/presets/house.xml").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(Setting("Software", "Ref"), "mag42");
    char sharedRef[kSettingValueBytes];
    // Ref has to reach the shared settings as well as the user's own.
    _LSharedSettingGetString("Software", "Ref", "<none>", sharedRef);
    EXPECT_STREQ(sharedRef, "mag42");
    EXPECT_EQ(Setting("Settings", "CurrentVersion"), "3.70");
    // The next start of the same program installs nothing.
    EXPECT_FALSE(LUnixInstallShouldInstall());
}

// The fixture makes no install folder, so nothing can be copied, yet the step must succeed and
// record the install.
TEST_F(InstallerTest, WithoutInstallFolderTheBookkeepingIsStillWritten)
{
    Set("Software", "Ref", "stale");
    ASSERT_TRUE(LInstallerMain());
    EXPECT_EQ(Setting("Software", "Ref"), "");
    EXPECT_EQ(Setting("Settings", "CurrentVersion"), "3.70");
    EXPECT_NE(Setting("Settings", "InstallDate"), "<none>");
    // The real clock is used here, so the two dates are compared with each other: on a first
    // install they are equal.
    EXPECT_EQ(Setting("Settings", "InstallDate"), Setting("Settings", "InstallDateFirst"));
    EXPECT_FALSE(LUnixInstallShouldInstall());
    char folder[kMaxPathBytes];
    LInstaller::GetApplicationInstallFolder(folder);
    EXPECT_EQ(std::string(folder), resources + "/install");
}

TEST_F(InstallerTest, InstallerModeOfTheProgramExitsZeroWithoutWindow)
{
    // The path of the built program comes from the environment, and the test fails rather than
    // skips without it.
    const char* program = std::getenv("VORNDJ_PROGRAM");
    ASSERT_NE(program, nullptr);
    // An older version is planted so that PreviousVersion proves the child process upgraded these
    // same settings.
    Set("Settings", "CurrentVersion", "3.60");
    // No display: installer mode must not need one.
    const char* display = std::getenv("DISPLAY");
    // Copied before unsetenv, since the pointer from getenv may not stay valid once the
    // environment changes.
    std::string savedDisplay = display ? display : "";
    unsetenv("DISPLAY");
    const int status = RunChildProgram({program, "-installer", "-username", "x"}, root + "/stderr.txt");
    if (!savedDisplay.empty())
        setenv("DISPLAY", savedDisplay.c_str(), 1);
    EXPECT_EQ(status, 0) << ReadTextFile(root + "/stderr.txt");
    EXPECT_EQ(Setting("Settings", "CurrentVersion"), "3.70");
    EXPECT_EQ(Setting("Settings", "PreviousVersion"), "3.60");
}

} // namespace
