/*
 * Checks the settings stores through their public calls: the user's settings in a text file of
 * key=value lines, and the shared and hidden settings in XML files. The fixture points the
 * environment at a fresh folder, so a test can write through the store, look at or damage the file
 * behind it, and read again. Much of it concerns the parsed copy kept in memory, which may answer
 * reads only while the file is unchanged. Other tests make threads and processes compete, and
 * check that a file that cannot be understood is kept and its problem reported once.
 */
#include "LFile.h"
#include "LSettingsDomainFile.h"
#include "LFileUpdateLock.h"
#include "LUserSetting.h"
#include "LXMLDocument.h"
#include "LXMLSetting.h"
#include "LSettingsProblem.h"

#include "support/LTestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>
#include <unistd.h>

namespace {

// Every test gets its own home and XDG folders.
class LSettingsTest : public ::testing::Test {
protected:
    // Points home and XDG folders at this test's own folder, replacing what the environment held,
    // before any setting is touched. A test that used the settings without this would work on the
    // files of the person running it.
    void SetUp() override
    {
        setenv("HOME", m_home.Path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_home / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_home / "data").c_str(), 1);
        // Some tests shorten the wait to 50 ms and do not put it back, so it is reset here for the
        // next one.
        LFileUpdateLock::SetWaitMs(LFileUpdateLock::kWaitMs);
        Problems().clear();
        LSettingsSetProblemReporter([](const char* text) { Problems().push_back(text); });
    }
    void TearDown() override
    {
        // A test may leave early at a failed ASSERT with its own heap query still installed;
        // taking it out here keeps that from reaching later tests.
        LXMLDocument::SetFreeHeapQuery(nullptr);
        LSettingsSetProblemReporter(nullptr);
    }

    // Static because the reporter is a plain function without captures and has no fixture to
    // reach. The list therefore outlives a test, and SetUp empties it.
    static std::vector<std::string>& Problems()
    {
        static std::vector<std::string> problems;
        return problems;
    }

    // Runs body where path cannot be read: as root (who reads anything) in a
    // child that has become another user, otherwise with the file closed to
    // its owner. True when body returned true.
    template <class Body>
    bool WithUnreadableFile(const std::string& path, Body body)
    {
        if (chmod(path.c_str(), 0) != 0)
            return false;
        bool result = false;
        if (geteuid() != 0) {
            result = body();
        } else {
            // The child will be another user, so the home must be open for passing through and the
            // file's folder for creating files. The file itself stays closed by the chmod above.
            chmod(m_home.Path().c_str(), 0755);
            chmod(FolderOf(path).c_str(), 0777);
            const pid_t pid = fork();
            if (pid == 0) {
                constexpr uid_t kNobody = 65534;
                // The group goes first, since a process that has given up root can no longer
                // change it. The result comes back as the exit code, because changes the child
                // makes in memory never reach the parent. _exit skips the exit handlers and stream
                // buffers copied from the parent.
                _exit(setgid(kNobody) == 0 && setuid(kNobody) == 0 && body() ? 0 : 1);
            }
            int status = 0;
            // A child ended by a signal counts as false, as does one that could not change its
            // user.
            result = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        // Open to the owner again, so that the test can compare the contents afterwards.
        chmod(path.c_str(), 0600);
        return result;
    }
    static std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }
    // Lists the copies set aside for a file under the first three names, in the order the names
    // are used up.
    static std::vector<std::string> DamagedCopies(const std::string& path)
    {
        std::vector<std::string> found;
        for (const char* suffix : {".damaged", ".damaged-2", ".damaged-3"})
            if (LFile::Exists((path + suffix).c_str()))
                found.push_back(path + suffix);
        return found;
    }

    std::string UserFile() const { return m_home / "config/vorn/com.orvsoftware.vorn.settings"; }
    std::string SharedFile() const { return m_home / "data/vorn/Shared/SharedSettings.xml"; }

    // The default "<default>" is a text no test stores, so a missing setting can be told from one
    // stored as an empty string.
    static std::string Get(const char* section, const char* name, const char* def = "<default>")
    {
        char out[kSettingValueBytes];
        _LUserSettingGetString(section, name, def, out);
        return out;
    }

    // Reads until reads have been answered without reading the file for a
    // while (the file's last change is old enough to be trusted, and a
    // write of this process's own has been read back once); false when that
    // never happened within a generous deadline.
    static bool ReadsComeFromMemory()
    {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        constexpr auto kQuiet = std::chrono::milliseconds(200);
        // Each read below may raise this count; the copy in memory is in use once it stands still
        // for kQuiet.
        unsigned long loads = LSettingsDomainFile::LoadCount();
        auto quietSince = Clock::now();
        for (;;) {
            Get("Probe", "Missing");
            const unsigned long now = LSettingsDomainFile::LoadCount();
            if (now != loads) {
                // A load starts the quiet time afresh. With a read about every 5 ms, some 40 reads
                // in a row have to be answered from memory before the result is true.
                loads = now;
                quietSince = Clock::now();
            } else if (Clock::now() - quietSince >= kQuiet) {
                return true;
            }
            // Checked after the quiet time, so a wait that has just succeeded is not turned into a
            // failure by the deadline.
            if (Clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // Runs body in count child processes at once and waits for them all.
    template <class Body>
    static void InProcesses(int count, Body body)
    {
        // The children are all started before the first is waited for, so that they really run
        // side by side.
        std::vector<pid_t> children;
        for (int i = 0; i < count; ++i) {
            pid_t pid = fork();
            // The child runs body and leaves through _exit, so it never returns into the test and
            // no second test run goes on. An EXPECT failing inside body would not reach the
            // parent; body has to return false instead.
            if (pid == 0)
                _exit(body(i) ? 0 : 1);
            children.push_back(pid);
        }
        for (pid_t pid : children) {
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
    }

    // A member, so each test gets a folder of its own.
    LTestFolder m_home;
};

TEST_F(LSettingsTest, NeverWrittenSettingGivesFalseAndTheDefaultCut)
{
    const std::string longDefault(300, 'd');
    char out[kSettingValueBytes];
    EXPECT_FALSE(_LUserSettingGetString("Settings", "Missing", longDefault.c_str(), out));
    // The default passes through the same limit as a stored value: 300 bytes come back as 259.
    EXPECT_EQ(std::string(out), std::string(259, 'd'));
}

TEST_F(LSettingsTest, ValuesRoundTripThroughTheDomainFile)
{
    // The values that could break a line format: the separator '=', the escape sign '%', line
    // ends, and text beyond ASCII. The empty string must come back as found, unlike a setting that
    // was never written.
    const char* values[] = {"1", "", "/home/u/Music/a=b%20c.mp3", "two\nlines\r\n", "caf\xC3\xA9 \xE2\x82\xAC"};
    for (const char* value : values) {
        ASSERT_TRUE(LUserSettingSetString("Settings", "LibraryPath", value));
        char out[kSettingValueBytes];
        EXPECT_TRUE(_LUserSettingGetString("Settings", "LibraryPath", "", out));
        EXPECT_STREQ(out, value);
    }
    // The file is readable and writable by its owner alone.
    EXPECT_EQ(TestFileMode(UserFile()), mode_t(0600));
}

TEST_F(LSettingsTest, SnapshotAnswersAsSingleReadsDidWhenTaken)
{
    ASSERT_TRUE(LUserSettingSetString("Keys", "Stored", "42"));
    ASSERT_TRUE(LUserSettingSetString("Keys", "Long", std::string(300, 'x').c_str()));
    ASSERT_TRUE(LUserSettingSetString("Keys", "Deleted", "7"));
    // The snapshot is taken while changes are staged, so it must hold what a single read would
    // have given then: "Staged" with 9 and "Deleted" missing.
    LUserSettingBeginStaging();
    ASSERT_TRUE(LUserSettingSetString("Keys", "Staged", "9"));
    ASSERT_TRUE(LUserSettingDeleteItem("Keys", "Deleted"));
    const LUserSettingSnapshot snapshot;
    // Throws away the staged changes in the store. The cases below still expect them from the
    // snapshot, which shows that it keeps its own values.
    LUserSettingDiscardStaging();
    ASSERT_TRUE(LUserSettingSetString("Keys", "Stored", "43")); // after the snapshot: not in it
    const struct {
        const char* name;
        bool found;
        std::string value;
    } cases[] = {
        { "Stored", true, "42" },
        { "Long", true, std::string(259, 'x') },
        { "Staged", true, "9" },
        { "Deleted", false, "default" },
        { "Missing", false, "default" },
    };
    for (const auto& c : cases) {
        char out[kSettingValueBytes];
        EXPECT_EQ(snapshot.GetString("Keys", c.name, "default", out), c.found) << c.name;
        EXPECT_EQ(std::string(out), c.value) << c.name;
    }
}

TEST_F(LSettingsTest, KeysJoinSectionAndNameWithOneSlash)
{
    // The section already ends in a slash; a second one must not be added, or the read with
    // "Dialog" would look for another key.
    ASSERT_TRUE(LUserSettingSetString("Dialog/", "Width", "640"));
    ASSERT_TRUE(LUserSettingSetString("Settings", "CrossFadeTime", "5"));
    EXPECT_EQ(Get("Dialog", "Width"), "640");
    const std::string text = ReadTestFile(UserFile());
    EXPECT_EQ(text, "Dialog/Width=640\nSettings/CrossFadeTime=5\n");
    char key[kSettingKeyChars + 1];
    // A key is cut to the room it has. The section alone is longer than the 519 characters kept,
    // so the slash and the name are lost here.
    LSettingMakeKey(key, std::string(600, 's').c_str(), "n");
    EXPECT_EQ(std::string(key), std::string(519, 's'));
}

TEST_F(LSettingsTest, LongValueIsCutAtAWholeCharacter)
{
    // 258 letters and a character of two bytes make 260. A cut at 259 would leave half of that
    // character, so both its bytes go and 258 remain.
    const std::string value = std::string(258, 'a') + "\xC3\xA9";
    ASSERT_TRUE(LUserSettingSetString("S", "v", value.c_str()));
    EXPECT_EQ(Get("S", "v"), std::string(258, 'a'));
}

TEST_F(LSettingsTest, DeleteItemAlsoRemovesItsCompanion)
{
    // The companion of a setting is its name with "__" in front. Y and its companion are there to
    // show that deleting X leaves the others in place.
    for (const char* name : {"X", "__X", "Y", "__Y"})
        ASSERT_TRUE(LUserSettingSetString("S", name, "1"));
    ASSERT_TRUE(LUserSettingDeleteItem("S", "X"));
    EXPECT_EQ(Get("S", "X"), "<default>");
    EXPECT_EQ(Get("S", "__X"), "<default>");
    EXPECT_EQ(Get("S", "Y"), "1");
    EXPECT_EQ(Get("S", "__Y"), "1");
}

TEST_F(LSettingsTest, DeleteSectionIgnoresCaseButNotLongerNames)
{
    // Deleting "Sect" has to compare whole section names: the spellings in other case go, while
    // "Section", which begins with it, and "Sec", which is its beginning, stay.
    struct {
        const char* section;
        bool removed;
    } const cases[] = {{"Sect", true}, {"SECT", true}, {"sect", true}, {"Section", false}, {"Sec", false}};
    for (const auto& c : cases)
        ASSERT_TRUE(LUserSettingSetString(c.section, "k", "v"));
    ASSERT_TRUE(LUserSettingDeleteSection("Sect"));
    for (const auto& c : cases)
        EXPECT_EQ(Get(c.section, "k") == "<default>", c.removed) << c.section;
}

TEST_F(LSettingsTest, ListsUseTheCountForm)
{
    const char* files[] = {"/a.mp3", "/b.wav", "/c.ogg"};
    // A list is kept as plain settings: the count under Files_Count and the entries under Files0,
    // Files1 and Files2. A reader takes the count first and never asks beyond it.
    ASSERT_TRUE(LUserSettingSetString("Recent", "Files_Count", "3"));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(LUserSettingSetString("Recent", ("Files" + std::to_string(i)).c_str(), files[i]));
    const int count = std::atoi(Get("Recent", "Files_Count", "0").c_str());
    ASSERT_EQ(count, 3);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(Get("Recent", ("Files" + std::to_string(i)).c_str()), files[i]);
}

TEST_F(LSettingsTest, AnotherApplicationsDomainIsLowerCase)
{
    ASSERT_TRUE(LSettingForApplicationSetBool("Tovik", "Settings", "RelatedProgramsInstalled", true));
    EXPECT_EQ(ReadTestFile(m_home / "config/vorn/com.orvsoftware.tovik.settings"),
              "Settings/RelatedProgramsInstalled=1\n");
    ASSERT_TRUE(LSettingForApplicationSetBool("Tovik", "Settings", "RelatedProgramsInstalled", false));
    EXPECT_EQ(ReadTestFile(m_home / "config/vorn/com.orvsoftware.tovik.settings"),
              "Settings/RelatedProgramsInstalled=0\n");
    // The application's name becomes part of a file name, so one that would lead out of the
    // settings folder is refused.
    EXPECT_FALSE(LSettingForApplicationSetBool("../x", "S", "n", true));
}

TEST_F(LSettingsTest, TwoProcessesWritingDifferentKeysBothKeepTheirChanges)
{
    constexpr int kWrites = 40;
    // A write reads the file, changes one key and stores the whole again. Without a lock around
    // that, one process would put back a file lacking the key the other had just added, and some
    // of the 80 keys would be missing below.
    InProcesses(2, [](int process) {
        for (int i = 0; i < kWrites; ++i) {
            const std::string name = "P" + std::to_string(process) + "_" + std::to_string(i);
            if (!LUserSettingSetString("Race", name.c_str(), name.c_str()))
                return false;
        }
        return true;
    });
    for (int process = 0; process < 2; ++process)
        for (int i = 0; i < kWrites; ++i) {
            const std::string name = "P" + std::to_string(process) + "_" + std::to_string(i);
            EXPECT_EQ(Get("Race", name.c_str()), name);
        }
}

TEST_F(LSettingsTest, WriteBlockedByAnotherWriterIsReported)
{
    ASSERT_TRUE(LUserSettingSetString("S", "k", "old"));
    // The writer below is meant to give up, so a short wait keeps the test quick.
    LFileUpdateLock::SetWaitMs(50);
    LFileUpdateLock held;
    // Stands for another writer in the middle of its change. The lock belongs to one file, which
    // is why the shared setting can still be written.
    ASSERT_TRUE(held.Lock(UserFile().c_str()));
    EXPECT_FALSE(LUserSettingSetString("S", "k", "new"));
    EXPECT_TRUE(LSharedSettingSetString("S", "k", "new"));  // another file: not blocked
    held.Release();
    EXPECT_EQ(Get("S", "k"), "old");
    EXPECT_TRUE(LUserSettingSetString("S", "k", "new"));
    EXPECT_EQ(Get("S", "k"), "new");
}

TEST_F(LSettingsTest, DomainFileSurvivesHostileText)
{
    // A line without '=' is dropped, and a line beginning with it gives an empty key. An escape
    // that is cut short (%4) or has no hex digits (%zz) stays as text, while %41 becomes A, %3D
    // becomes '=' and %0A a line feed. That leaves four entries.
    const auto values = LSettingsDomainFile::Parse("no separator\n=empty key\nk=%4\nj=%zz%41\n%3D=%0A\n");
    EXPECT_EQ(values.at(""), "empty key");
    EXPECT_EQ(values.at("k"), "%4");
    EXPECT_EQ(values.at("j"), "%zzA");
    EXPECT_EQ(values.at("="), "\n");
    EXPECT_EQ(values.size(), 4u);
    // Writing and reading again must give the same entries, odd ones such as the keys "" and "="
    // included.
    EXPECT_EQ(LSettingsDomainFile::Parse(LSettingsDomainFile::Format(values).c_str()), values);
}

// ---- The parsed copy kept in memory ----

TEST_F(LSettingsTest, ManyReadsOfAnUnchangedFileReadItOnce)
{
    // With 0 settings the file does not exist, and its absence has to be remembered just as its
    // contents are.
    for (int settings : {0, 20}) {
        SCOPED_TRACE(settings);
        std::remove(UserFile().c_str());
        for (int i = 0; i < settings; ++i)
            ASSERT_TRUE(LUserSettingSetString("S", ("k" + std::to_string(i)).c_str(), ("v" + std::to_string(i)).c_str()));
        ASSERT_TRUE(ReadsComeFromMemory());
        // Taken after the reads have settled, so the 200 reads and the snapshot below must not
        // raise it by even one load.
        const unsigned long loads = LSettingsDomainFile::LoadCount();
        for (int round = 0; round < 10; ++round)
            for (int i = 0; i < 20; ++i)
                EXPECT_EQ(Get("S", ("k" + std::to_string(i)).c_str()),
                          i < settings ? "v" + std::to_string(i) : "<default>");
        const LUserSettingSnapshot snapshot;
        char out[kSettingValueBytes];
        EXPECT_EQ(snapshot.GetString("S", "k0", "<default>", out), settings > 0);
        EXPECT_EQ(LSettingsDomainFile::LoadCount(), loads);
    }
}

TEST_F(LSettingsTest, ReadsSeeEveryChangeMadeThroughTheStore)
{
    ASSERT_TRUE(LUserSettingSetString("S", "k", "old"));
    ASSERT_TRUE(LUserSettingSetString("S", "j", "1"));
    // The cases build on each other and must run in this order: "delete one" leaves j at 1 from
    // before, and "set now" brings k back so that deleting the section has two settings to remove.
    // "new" and "wen" have the same length, so the file size cannot give the change away.
    struct Case {
        const char* name;
        std::function<bool()> change;
        const char* k;
        const char* j;
    } const cases[] = {
        {"set", [] { return LUserSettingSetString("S", "k", "new"); }, "new", "1"},
        {"set to a value of the same size", [] { return LUserSettingSetString("S", "k", "wen"); }, "wen", "1"},
        {"delete one", [] { return LUserSettingDeleteItem("S", "k"); }, "<default>", "1"},
        {"set now", [] { return LUserSettingSetStringNow("S", "k", "now"); }, "now", "1"},
        {"delete the section", [] { return LUserSettingDeleteSection("s"); }, "<default>", "<default>"},
        {"commit staged changes",
         [] {
             LUserSettingBeginStaging();
             LUserSettingSetString("S", "k", "staged");
             LUserSettingSetString("S", "j", "2");
             return LUserSettingCommitStaging();
         },
         "staged", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Makes sure that a copy is in use before the change; otherwise the read after it would go
        // to the file anyway and prove nothing.
        ASSERT_TRUE(ReadsComeFromMemory());
        ASSERT_TRUE(c.change());
        EXPECT_EQ(Get("S", "k"), c.k);
        EXPECT_EQ(Get("S", "j"), c.j);
        // And once the copy is trusted again.
        ASSERT_TRUE(ReadsComeFromMemory());
        EXPECT_EQ(Get("S", "k"), c.k);
        EXPECT_EQ(Get("S", "j"), c.j);
    }
}

// Other processes, the command-line tools and tests change the file without
// this process's store knowing. A change in place within the same tick of
// the file system's clock as the store's own write keeps the file's times
// where times are coarse: it may be seen only once that tick is over.
TEST_F(LSettingsTest, AChangeBehindTheStoresBackIsReadFromTheFile)
{
    const std::string file = UserFile();
    // "S/k=old" and "S/k=new" are equally long, so a change of that kind shows in the file's times
    // but not its size. The other cases alter the size, put another file in its place or take it
    // away.
    struct Case {
        const char* name;
        bool settleFirst;  // the change comes after the kept copy is trusted
        bool mayLagATick;  // see above
        std::function<void()> change;
        const char* expected;
    } const cases[] = {
        {"written in place, same size", true, false, [&] { WriteTestFile(file, "S/k=new\n", 0600); }, "new"},
        {"written in place at once, same size", false, true, [&] { WriteTestFile(file, "S/k=now\n", 0600); }, "now"},
        {"written in place at once, other size", false, false, [&] { WriteTestFile(file, "S/k=nowt\n", 0600); },
         "nowt"},
        {"written by another process", true, false,
         [&] { InProcesses(1, [](int) { return LUserSettingSetString("S", "k", "tip"); }); }, "tip"},
        {"written by another process at once", false, false,
         [&] { InProcesses(1, [](int) { return LUserSettingSetString("S", "k", "top"); }); }, "top"},
        {"replaced by a rename", true, false,
         [&] {
             // Written beside the settings file and then renamed over it, so the path leads to a
             // different file although the size is the same.
             WriteTestFile(file + ".new", "S/k=ren\n", 0600);
             std::rename((file + ".new").c_str(), file.c_str());
         },
         "ren"},
        {"removed", true, false, [&] { std::remove(file.c_str()); }, "<default>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(LUserSettingSetString("S", "k", "old"));
        EXPECT_EQ(Get("S", "k"), "old");
        // Without this step the change comes right after the store's own write, while the kept
        // copy is not yet trusted.
        if (c.settleFirst) {
            ASSERT_TRUE(ReadsComeFromMemory());
        }
        c.change();
        if (!c.mayLagATick) {
            EXPECT_EQ(Get("S", "k"), c.expected);
        } else {
            // A read may give the old value until the clock tick is over, so the new one is polled
            // for. The check after the loop decides, since the loop also ends at the deadline.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (Get("S", "k") != c.expected && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(Get("S", "k"), c.expected);
        // And still once the copy of what was read is trusted.
        ASSERT_TRUE(ReadsComeFromMemory());
        EXPECT_EQ(Get("S", "k"), c.expected);
    }
}

TEST_F(LSettingsTest, ADamagedFileBehindTheStoresBackReadsAsItsTextAndLosesNothing)
{
    ASSERT_TRUE(LUserSettingSetString("S", "k", "old"));
    ASSERT_TRUE(LUserSettingSetString("S", "j", "1"));
    ASSERT_TRUE(ReadsComeFromMemory());
    // What a read of the file itself gives: the settings it still holds.
    const std::string damaged = std::string("garbage\nS/k=new\nS/m=") + '\0' + "x\n";
    // Written behind the store's back, with a line that has no '=' and a NUL inside a value. j is
    // no longer in the file, so the copy in memory must not go on answering for it.
    ASSERT_TRUE(WriteTestFile(UserFile(), damaged, 0600));
    EXPECT_EQ(Get("S", "k"), "new");
    EXPECT_EQ(Get("S", "j"), "<default>");
    // A read of the damaged text reports nothing; the problem is raised by the write that would
    // have replaced the file.
    EXPECT_TRUE(Problems().empty());
    ASSERT_TRUE(ReadsComeFromMemory());
    EXPECT_EQ(Get("S", "k"), "new");
    // The write is refused and the file moved aside whole, as without the copy.
    EXPECT_FALSE(LUserSettingSetString("S", "n", "1"));
    EXPECT_EQ(Problems().size(), 1u);
    EXPECT_EQ(ReadTestFile(UserFile() + ".damaged"), damaged);
    // The damaged file has been moved away, so there is nothing to read until the next write
    // starts a new one.
    EXPECT_EQ(Get("S", "k"), "<default>");
    EXPECT_TRUE(LUserSettingSetString("S", "n", "1"));
    EXPECT_EQ(ReadTestFile(UserFile()), "S/n=1\n");
    EXPECT_EQ(Get("S", "n"), "1");
}

TEST_F(LSettingsTest, AFileThatTurnedUnreadableReadsAsDefaults)
{
    ASSERT_TRUE(LUserSettingSetString("S", "k", "old"));
    ASSERT_TRUE(ReadsComeFromMemory());
    // The copy in memory still holds "old", but the file can no longer be opened, and the read has
    // to follow the file.
    EXPECT_TRUE(WithUnreadableFile(UserFile(), [] { return Get("S", "k") == "<default>"; }));
    // Readable again, the file gives its value back: the failed read has changed nothing on the
    // disk.
    EXPECT_EQ(Get("S", "k"), "old");
}

// Worker threads read settings while the main thread writes them: every
// read gives a whole value, and no reader ever sees a value older than one
// it has already seen.
TEST_F(LSettingsTest, ThreadsReadingWhileOthersWriteSeeEachKeyMoveOnlyForward)
{
    constexpr int kWrites = 60;
    constexpr int kReaders = 3;
    // Both keys exist before the threads start, so a reader that gets the default has met a fault
    // and not an early moment.
    ASSERT_TRUE(LUserSettingSetString("W", "0", "000"));
    ASSERT_TRUE(LUserSettingSetString("W", "1", "000"));
    std::atomic<int> writersDone {0};
    std::atomic<int> faults {0};
    std::atomic<long> reads {0};
    std::vector<std::thread> threads;
    for (int writer = 0; writer < 2; ++writer)
        threads.emplace_back([&, writer] {
            const std::string name = std::to_string(writer);
            for (int i = 1; i <= kWrites; ++i) {
                char value[8];
                // Always three digits, so a value cut short or mixed up does not pass for a
                // number, and the order of values is the order of writes.
                std::snprintf(value, sizeof value, "%03d", i);
                if (!LUserSettingSetString("W", name.c_str(), value))
                    ++faults;
            }
            // Counted even after a failed write, since the readers run until both writers are
            // done.
            ++writersDone;
        });
    for (int reader = 0; reader < kReaders; ++reader)
        threads.emplace_back([&] {
            int seen[2] = {0, 0};
            while (writersDone.load() < 2) {
                for (int key = 0; key < 2; ++key) {
                    const std::string value = Get("W", std::to_string(key).c_str());
                    // A value of another length, the default included, becomes -1. That is below
                    // the lowest value seen, 0, and so counts as a fault.
                    const int number = value.size() == 3 ? std::atoi(value.c_str()) : -1;
                    if (number < seen[key])
                        ++faults;
                    seen[key] = std::max(seen[key], number);
                    ++reads;
                }
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(faults.load(), 0);
    // Guards against a run in which the readers did nothing and the absence of faults would say
    // nothing.
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(Get("W", "0"), "060");
    EXPECT_EQ(Get("W", "1"), "060");
}

// ---- XML settings files ----

TEST_F(LSettingsTest, SharedSettingsAppendSectionsAndSettingsInOrder)
{
    ASSERT_TRUE(LSharedSettingSetString("ComponentVersions", "lame", "3.10"));
    EXPECT_EQ(ReadTestFile(SharedFile()), "<ComponentVersions>\n\t<lame value=\"3.10\"/>\n</ComponentVersions>\n");
    ASSERT_TRUE(LSharedSettingSetString("ComponentVersions", "faad", "2.00"));
    ASSERT_TRUE(LSharedSettingSetString("Another", "x", "a&b"));
    // Writes an existing setting again: it must keep its place before "faad", and the later
    // section "Another" must stay behind.
    ASSERT_TRUE(LSharedSettingSetString("ComponentVersions", "lame", "3.20"));
    EXPECT_EQ(ReadTestFile(SharedFile()),
              "<ComponentVersions>\n\t<lame value=\"3.20\"/>\n\t<faad value=\"2.00\"/>\n</ComponentVersions>\n"
              "<Another>\n\t<x value=\"a&amp;b\"/>\n</Another>\n");
    char out[kSettingValueBytes];
    EXPECT_TRUE(_LSharedSettingGetString("Another", "x", "", out));
    EXPECT_STREQ(out, "a&b");
    EXPECT_FALSE(_LSharedSettingGetString("Another", "y", "def", out));
    EXPECT_STREQ(out, "def");
    EXPECT_FALSE(_LSharedSettingGetString("another", "x", "def", out));  // names are case-sensitive
}

TEST_F(LSettingsTest, XMLSettingValueIsCutTo259Bytes)
{
    const std::string path = m_home / "s.xml";
    // The write accepts the long value; what is read back is cut as it is for user settings.
    ASSERT_TRUE(LXMLSettingSetString(path.c_str(), "S", "v", std::string(300, 'x').c_str()));
    char out[kSettingValueBytes];
    EXPECT_TRUE(LXMLSettingGetString(path.c_str(), "S", "v", "", out));
    EXPECT_EQ(std::string(out), std::string(259, 'x'));
}

TEST_F(LSettingsTest, XMLSettingsKeepADeclarationAndReadUTF16)
{
    const std::string path = m_home / "s.xml";
    // The byte order mark of big-endian UTF-16; the loop then puts a zero byte before each ASCII
    // character.
    std::string bytes = "\xFE\xFF";
    for (char c : std::string("<?xml version=\"1.0\"?><S><v value=\"1\"/></S>")) {
        bytes += '\0';
        bytes += c;
    }
    ASSERT_TRUE(WriteTestFile(path, bytes));
    char out[kSettingValueBytes];
    EXPECT_TRUE(LXMLSettingGetString(path.c_str(), "S", "v", "", out));
    EXPECT_STREQ(out, "1");
    ASSERT_TRUE(LXMLSettingSetString(path.c_str(), "S", "w", "2"));
    // The write gives the file back in single bytes and without the mark, keeps the declaration,
    // and adds the new setting after the one that was read.
    EXPECT_EQ(ReadTestFile(path), "<?xml version=\"1.0\"?>\n<S>\n\t<v value=\"1\"/>\n\t<w value=\"2\"/>\n</S>\n");
}

TEST_F(LSettingsTest, OversizedXMLSettingsFileReadsAsEmptyAndIsNeverOverwritten)
{
    ASSERT_TRUE(LSharedSettingSetString("Old", "a", "1"));
    const std::string before = ReadTestFile(SharedFile());
    // Static because the query is a function without captures.
    static std::uint64_t freeHeap;
    // For a file of 100 bytes this claims 2000 bytes of free memory. The limit itself already
    // counts as too large.
    freeHeap = before.size() * 20;  // the file is exactly one twentieth: too large
    LXMLDocument::SetFreeHeapQuery([] { return freeHeap; });
    char out[kSettingValueBytes];
    EXPECT_FALSE(_LSharedSettingGetString("Old", "a", "def", out));
    EXPECT_STREQ(out, "def");
    // The file reads as empty, so a write that went ahead would store the new setting alone and
    // lose "Old". It has to be refused.
    EXPECT_FALSE(LSharedSettingSetString("New", "b", "2"));
    ASSERT_EQ(Problems().size(), 1u);
    EXPECT_NE(Problems()[0].find("too large"), std::string::npos) << Problems()[0];
    LXMLDocument::SetFreeHeapQuery(nullptr);
    EXPECT_EQ(ReadTestFile(SharedFile()), before);
    // Too large is not damaged: the file stays in its place and is used again once there is memory
    // enough.
    EXPECT_TRUE(DamagedCopies(SharedFile()).empty());
    ASSERT_TRUE(LSharedSettingSetString("New", "b", "2"));  // with memory enough, as usual
    EXPECT_TRUE(_LSharedSettingGetString("Old", "a", "def", out));
}

// Five settings as a real file holds them, damaged in the ways files get
// damaged: none of the five may be lost by the next write.
TEST_F(LSettingsTest, DamagedXMLSettingsFileIsMovedAsideAndTheWriteRefused)
{
    const std::string path = m_home / ".orvsoftware/vorn.xml";
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(LUserHiddenSettingSetString("S", ("k" + std::to_string(i)).c_str(), "v"));
    // The undamaged text, from which each case makes its own damage.
    const std::string good = ReadTestFile(path);
    struct Case {
        const char* name;
        std::string bytes;
    } const cases[] = {
        {"junk before the first element", "\x01\x02\x03" + good},
        {"a NUL in the middle", good.substr(0, good.size() / 2) + std::string(1, '\0') + good.substr(good.size() / 2)},
        {"cut inside an element", good.substr(0, good.size() / 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Problems().clear();
        ASSERT_TRUE(WriteTestFile(path, c.bytes));
        // This write finds the damage. It must fail and move the file away in one go, with one
        // report that names the copy.
        EXPECT_FALSE(LUserHiddenSettingSetString("S", "new", "1"));
        ASSERT_EQ(Problems().size(), 1u);
        EXPECT_NE(Problems()[0].find(path + ".damaged"), std::string::npos) << Problems()[0];
        ASSERT_EQ(DamagedCopies(path).size(), 1u);
        EXPECT_EQ(ReadTestFile(DamagedCopies(path)[0]), c.bytes);
        // The next write starts a new file; the damaged copy stays untouched.
        EXPECT_TRUE(LUserHiddenSettingSetString("S", "new", "1"));
        EXPECT_EQ(ReadTestFile(path), "<S>\n\t<new value=\"1\"/>\n</S>\n");
        EXPECT_EQ(ReadTestFile(DamagedCopies(path)[0]), c.bytes);
        // Frees the name, so that the next case finds ".damaged" unused and counts one copy again.
        unlink(DamagedCopies(path)[0].c_str());
    }
}

TEST_F(LSettingsTest, ASecondDamagedXMLFileNeverReplacesTheFirstCopy)
{
    const std::string path = m_home / "s.xml";
    // The section is never closed, so the text does not parse. Both files hold different values to
    // show which one each copy came from.
    ASSERT_TRUE(WriteTestFile(path, "<S><a value=\"first\"/>"));
    EXPECT_FALSE(LXMLSettingSetString(path.c_str(), "S", "b", "1"));
    ASSERT_TRUE(WriteTestFile(path, "<S><a value=\"second\"/>"));
    EXPECT_FALSE(LXMLSettingSetString(path.c_str(), "S", "b", "1"));
    EXPECT_EQ(ReadTestFile(path + ".damaged"), "<S><a value=\"first\"/>");
    // The first name is taken, so the second copy gets a number and the first keeps its contents.
    EXPECT_EQ(ReadTestFile(path + ".damaged-2"), "<S><a value=\"second\"/>");
}

TEST_F(LSettingsTest, UnreadableSettingsFilesAreKeptAndTheWriteRefused)
{
    const std::string xml = m_home / "s.xml";
    ASSERT_TRUE(LXMLSettingSetString(xml.c_str(), "S", "k", "old"));
    ASSERT_TRUE(LUserSettingSetString("S", "k", "old"));
    const std::string xmlBefore = ReadTestFile(xml);
    const std::string userBefore = ReadTestFile(UserFile());

    // The body gives true when the write is refused, which is what WithUnreadableFile passes on.
    EXPECT_TRUE(WithUnreadableFile(xml, [&] { return !LXMLSettingSetString(xml.c_str(), "S", "n", "1"); }));
    EXPECT_TRUE(WithUnreadableFile(UserFile(), [&] { return !LUserSettingSetString("S", "n", "1"); }));
    EXPECT_EQ(ReadTestFile(xml), xmlBefore);
    EXPECT_EQ(ReadTestFile(UserFile()), userBefore);
    // Nothing is known about the contents of a file that cannot be read, so it is not treated as
    // damaged and stays where it is.
    EXPECT_TRUE(DamagedCopies(xml).empty());
    EXPECT_TRUE(DamagedCopies(UserFile()).empty());
}

TEST_F(LSettingsTest, DamagedDomainFileIsMovedAsideAndTheWriteRefused)
{
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(LUserSettingSetString("S", ("k" + std::to_string(i)).c_str(), "v"));
    const std::string good = ReadTestFile(UserFile());
    // The lines are "S/k0=v" and so on, seven bytes each with the line end. Byte 8 therefore lies
    // within the second line, and cutting three bytes leaves "S/k4" at the end, a line without a
    // value.
    struct Case {
        const char* name;
        std::string bytes;
    } const cases[] = {
        {"a NUL in the middle", good.substr(0, 8) + std::string(1, '\0') + good.substr(8)},
        {"cut inside a line", good.substr(0, good.size() - 3)},
        {"a line that is no setting", "garbage\n" + good},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Problems().clear();
        ASSERT_TRUE(WriteTestFile(UserFile(), c.bytes, 0600));
        EXPECT_FALSE(LUserSettingSetString("S", "new", "1"));
        EXPECT_EQ(Problems().size(), 1u);
        EXPECT_EQ(ReadTestFile(UserFile() + ".damaged"), c.bytes);
        // The refused write has cleared the way, so the same call now succeeds and the new file
        // holds that setting alone.
        EXPECT_TRUE(LUserSettingSetString("S", "new", "1"));
        EXPECT_EQ(ReadTestFile(UserFile()), "S/new=1\n");
        unlink((UserFile() + ".damaged").c_str());
    }
}

// A settings file that parses but holds bytes the writer never writes (a bit
// flipped on the disk) is told once, naming the file and the setting, and
// kept beside it byte for byte before the next change writes it anew with
// the value as it read. A file as the writer writes it is told nothing.
TEST_F(LSettingsTest, AValueChangedOnTheDiskIsToldOnceAndTheFileKeptByteForByte)
{
    // What gives a line away is that the writer would have put it differently: it escapes '='
    // within a value as %3D, in capitals, and leaves plain letters alone. In the sixth case the
    // lost line end joins two settings, so S/a is told and S/b is part of its value. The last case
    // uses escapes the way the writer does.
    struct Case {
        const char* name;
        std::string bytes;
        const char* key; // the setting told; null: nothing is told
    } const cases[] = {
        {"a control byte where a digit was", "S/Fade=\x12\nS/Out=Null output\n", "S/Fade"},
        {"an escape in lower case", "S/Name=a%3db\n", "S/Name"},
        {"an escape of a plain letter", "S/Name=%41BC\n", "S/Name"},
        {"a lone byte that is no UTF-8", "S/Name=caf\xE9\nT/x=1\n", "S/Name"},
        {"a second '='", "S/Folder=/home/a=b\n", "S/Folder"},
        {"a line feed turned into a control byte", "S/a=1\x0BS/b=2\n", "S/a"},
        {"escapes and UTF-8 as written", "S/Folder=/home/%3D%25/caf\xC3\xA9\nS/Line=a%0Ab\n", nullptr},
    };
    int folder = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A file of its own: each file is looked at on its first load.
        const std::string config = m_home / ("config-" + std::to_string(++folder));
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        const std::string file = config + "/vorn/com.orvsoftware.vorn.settings";
        LFile::CreateFolderTree((config + "/vorn").c_str());
        Problems().clear();
        ASSERT_TRUE(WriteTestFile(file, c.bytes, 0600));
        // A read is enough to have the file looked at. The name need not exist in it, as in the
        // first case.
        Get("S", "Name");
        if (c.key == nullptr) {
            EXPECT_TRUE(Problems().empty()) << Problems().front();
            EXPECT_FALSE(LFile::Exists((file + ".damaged").c_str()));
            continue;
        }
        ASSERT_EQ(Problems().size(), 1u);
        // The report has to name the file, the setting and the copy, each in quotes.
        EXPECT_NE(Problems()[0].find("\"" + file + "\""), std::string::npos) << Problems()[0];
        EXPECT_NE(Problems()[0].find("\"" + std::string(c.key) + "\""), std::string::npos) << Problems()[0];
        EXPECT_NE(Problems()[0].find("\"" + file + ".damaged\""), std::string::npos) << Problems()[0];
        EXPECT_EQ(ReadTestFile(file + ".damaged"), c.bytes);
        // A change writes the file anew; the copy stays, nothing more is told.
        ASSERT_TRUE(LUserSettingSetString("S", "New", "1"));
        EXPECT_EQ(Get("S", "New"), "1");
        // The change made the store write the whole file in its own form, which the check at the
        // end confirms; the bytes as found survive only in the copy.
        EXPECT_NE(ReadTestFile(file), c.bytes);
        EXPECT_EQ(ReadTestFile(file + ".damaged"), c.bytes);
        EXPECT_EQ(Problems().size(), 1u);
        std::string key;
        const std::string now = ReadTestFile(file);
        EXPECT_TRUE(LSettingsDomainFile::IsAsWritten(now.data(), now.size(), key)) << now;
    }
}

// A lasting problem is told once, not at every setting written: a folder
// where the user's settings file should be, and a damaged shared settings
// file that is only read. What is told before any reporter is installed is
// handed to the reporter that comes.
TEST_F(LSettingsTest, ALastingProblemIsToldOnceAndWhatCameBeforeTheReporterIsKept)
{
    // Makes a folder at the path of the settings file, so that writing there fails with EISDIR for
    // as long as it stands.
    ASSERT_TRUE(LFile::CreateFolderTree(UserFile().c_str(), 0700));
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(LUserSettingSetString("S", ("k" + std::to_string(i)).c_str(), "v"));
    ASSERT_EQ(Problems().size(), 1u);
    EXPECT_NE(Problems()[0].find(UserFile()), std::string::npos) << Problems()[0];
    EXPECT_NE(Problems()[0].find(strerror(EISDIR)), std::string::npos) << Problems()[0];

    Problems().clear();
    ASSERT_TRUE(LSharedSettingSetString("Old", "a", "1"));
    // The closing tag is missing, so the file is damaged. It is only read from here on, and
    // reading must report it too.
    ASSERT_TRUE(WriteTestFile(SharedFile(), "<Old><a value=\"1\"/>", 0600));
    // Without a reporter the problem has to wait. Three reads meet it, and the list must stay
    // empty until a reporter is installed.
    LSettingsSetProblemReporter(nullptr);
    char out[kSettingValueBytes];
    for (int i = 0; i < 3; ++i)
        _LSharedSettingGetString("Old", "a", "def", out);
    EXPECT_TRUE(Problems().empty());
    LSettingsSetProblemReporter([](const char* text) { Problems().push_back(text); });
    ASSERT_EQ(Problems().size(), 1u);
    EXPECT_NE(Problems()[0].find(SharedFile()), std::string::npos) << Problems()[0];
    EXPECT_NE(Problems()[0].find("damaged"), std::string::npos) << Problems()[0];
    // The problem has been handed over, so meeting it again must add nothing.
    _LSharedSettingGetString("Old", "a", "def", out);
    EXPECT_EQ(Problems().size(), 1u);
}

// A problem that was mended (the folder taken away, a setting written) and
// then comes back is told again: the user would otherwise lose every later
// setting without a word.
TEST_F(LSettingsTest, AProblemThatComesBackAfterAGoodWriteIsToldAgain)
{
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        // Removes the file left by the good write of the first round, as a folder cannot be made
        // over it. In the first round there is nothing to remove.
        unlink(UserFile().c_str());
        ASSERT_TRUE(LFile::CreateFolderTree(UserFile().c_str(), 0700));
        EXPECT_FALSE(LUserSettingSetString("S", "a", "1"));
        EXPECT_FALSE(LUserSettingSetString("S", "b", "1"));
        // Two writes fail in each round but add one report, so the total equals the round.
        ASSERT_EQ(Problems().size(), size_t(round));
        EXPECT_NE(Problems().back().find(UserFile()), std::string::npos) << Problems().back();
        ASSERT_EQ(rmdir(UserFile().c_str()), 0);
        // This good write is what ends the problem; without it the second round would count as the
        // same one and stay silent.
        EXPECT_TRUE(LUserSettingSetString("S", "c", "1"));
    }
}

TEST_F(LSettingsTest, XMLSettingsFilesArePrivateWhoeverMadeTheirFolder)
{
    const std::string hidden = m_home / ".orvsoftware";
    // The folder and the file are made here with rights that are too wide, as another program
    // might leave them. One write must narrow both, to 0700 and 0600.
    ASSERT_EQ(mkdir(hidden.c_str(), 0755), 0);
    ASSERT_TRUE(WriteTestFile(hidden + "/vorn.xml", "<S><a value=\"1\"/></S>", 0644));
    ASSERT_TRUE(LUserHiddenSettingSetString("S", "b", "2"));
    ASSERT_TRUE(LSharedSettingSetString("S", "b", "2"));
    EXPECT_EQ(TestFileMode(hidden), mode_t(0700));
    EXPECT_EQ(TestFileMode(hidden + "/vorn.xml"), mode_t(0600));
    EXPECT_EQ(TestFileMode(FolderOf(SharedFile())), mode_t(0700));
    EXPECT_EQ(TestFileMode(SharedFile()), mode_t(0600));
}

TEST_F(LSettingsTest, XMLSettingWriteThatCannotHappenIsReported)
{
    const std::string path = m_home / "folder.xml";
    // A folder where the file should be, so the write cannot replace it.
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    EXPECT_FALSE(LXMLSettingSetString(path.c_str(), "S", "v", "1"));

    const std::string file = m_home / "s.xml";
    ASSERT_TRUE(LXMLSettingSetString(file.c_str(), "S", "v", "old"));
    LFileUpdateLock::SetWaitMs(50);
    LFileUpdateLock held;
    // XML files are guarded by the same kind of lock as the user's settings, so a writer that
    // waits in vain gives up and leaves the old value.
    ASSERT_TRUE(held.Lock(file.c_str()));
    EXPECT_FALSE(LXMLSettingSetString(file.c_str(), "S", "v", "new"));
    held.Release();
    char out[kSettingValueBytes];
    LXMLSettingGetString(file.c_str(), "S", "v", "", out);
    EXPECT_STREQ(out, "old");
}

TEST_F(LSettingsTest, TwoProcessesWritingOneXMLFileBothKeepTheirChanges)
{
    constexpr int kWrites = 25;
    // The two processes write to different sections of one file. Each write stores the whole
    // document, so an unguarded one would drop a section or setting that the other had added
    // since.
    InProcesses(2, [](int process) {
        for (int i = 0; i < kWrites; ++i) {
            const std::string name = "p" + std::to_string(process) + "_" + std::to_string(i);
            if (!LUserHiddenSettingSetString(process ? "B" : "A", name.c_str(), "1"))
                return false;
        }
        return true;
    });
    for (int process = 0; process < 2; ++process)
        for (int i = 0; i < kWrites; ++i) {
            const std::string name = "p" + std::to_string(process) + "_" + std::to_string(i);
            char out[kSettingValueBytes];
            EXPECT_TRUE(_LUserHiddenSettingGetString(process ? "B" : "A", name.c_str(), "", out)) << name;
        }
    EXPECT_TRUE(LFile::Exists((m_home / ".orvsoftware/vorn.xml").c_str()));
}

TEST_F(LSettingsTest, MigrationLeavesItsMarkerOnce)
{
    // Run before the shared folder exists: it has to leave no marker, since a marker would end the
    // search for good.
    LFileMigrateSharedSettings();
    const std::string marker = m_home / "data/vorn/Shared/.SharedFolderMigrated";
    EXPECT_FALSE(LFile::Exists(marker.c_str()));  // no shared folder yet: checked again next start
    char path[kMaxPathBytes];
    // Between the two runs this is the one call that can bring the shared folder into being, and
    // the second run then finds it and leaves the marker.
    LSharedSettingsGetPath(path);
    LFileMigrateSharedSettings();
    EXPECT_TRUE(LFile::Exists(marker.c_str()));
    // The earlier shared folder is the data folder itself here: nothing is copied into "Shared".
    EXPECT_FALSE(LFile::Exists((m_home / "data/vorn/Shared/Shared").c_str()));
}

}  // namespace
