/*
 * Tests how the program picks the user's data, configuration, cache, media and temporary folders.
 * For media folders an environment variable comes first, then user-dirs.dirs, then a default under
 * the home folder. The fixture points HOME and TMPDIR into a test folder, so expected paths are
 * built from m_home and m_tmp. Lookups write the path into a caller's buffer, and some also create
 * the folder, so the order of calls matters wherever a test checks existence or mode.
 */
#include "LFile.h"
#include "support/LTestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace {

// SetUp saves and unsets exactly these, and TearDown restores them. A test that sets another
// variable must add it here, or the value leaks into later tests.
const char* const kVariables[] = {"HOME",          "XDG_DATA_HOME",  "XDG_CONFIG_HOME",  "XDG_CACHE_HOME",
                                  "TMPDIR",        "XDG_MUSIC_DIR",  "XDG_VIDEOS_DIR",   "XDG_DOWNLOAD_DIR"};

// Runs each test in a temporary HOME with every XDG variable unset, and puts
// the environment back afterwards.
class SpecialFolders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : kVariables) {
            const char* value = getenv(name);
            // Copied before unsetenv, as the pointer from getenv may not outlive it. nullopt marks
            // a variable that was unset, so that TearDown does not turn it into one set to an
            // empty string.
            m_saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
            unsetenv(name);
        }
        m_home = folder / "home";
        mkdir(m_home.c_str(), 0755);
        setenv("HOME", m_home.c_str(), 1);
        m_tmp = folder / "tmp";
        mkdir(m_tmp.c_str(), 01777);
        setenv("TMPDIR", m_tmp.c_str(), 1);
    }
    void TearDown() override
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

    // Accepts function pointers and lambdas alike and drops any return value. The function must
    // leave a null-terminated path in the buffer.
    template <class Function>
    std::string Get(Function function)
    {
        char out[kMaxPathBytes];
        function(out);
        return out;
    }

    LTestFolder folder;
    std::string m_home;
    std::string m_tmp;
    std::map<std::string, std::optional<std::string>> m_saved;
};

// The per-user folder name expected inside the temporary folder: user id 1000 gives "vorn-1000".
// The id keeps users of one shared folder apart.
std::string TempName()
{
    return "vorn-" + std::to_string(getuid());
}

} // namespace

TEST_F(SpecialFolders, DefaultsUnderHomeWhenVariablesAreUnset)
{
    struct Case
    {
        void (*function)(char*);
        std::string expected;
    };
    const Case cases[] = {
        {LFile::GetUserFolder, m_home},
        {LFile::GetUserDataFolder, m_home + "/.local/share"},
        {LFile::GetUserConfigFolder, m_home + "/.config"},
        {LFile::GetUserCacheFolder, m_home + "/.cache"},
        {LFile::GetUserMusicFolder, m_home + "/Music"},
        {LFile::GetUserVideoFolder, m_home + "/Videos"},
        {LFile::GetUserDownloadFolder, m_home + "/Downloads"},
        {LFile::GetUserApplicationsFolder, m_home + "/.local/bin"},
        {LFile::GetSharedDataFolder, m_home + "/.local/share"},
        {GetOldSharedDataFolderAppWithNoCreation, m_home + "/.local/share/vorn"},
    };
    // The mode checks below rely on this loop, because the lookups themselves create the folders.
    for (const Case& c : cases)
        EXPECT_EQ(Get(c.function), c.expected);
    // XDG bases are made private; the user's media folders are not made.
    EXPECT_EQ(TestFileMode(m_home + "/.local/share"), mode_t(0700));
    EXPECT_EQ(TestFileMode(m_home + "/.config"), mode_t(0700));
    EXPECT_FALSE(LFile::Exists((m_home + "/Music").c_str()));
    // The last case only names this folder, so neither it nor the lookups before it may have
    // created it.
    EXPECT_FALSE(LFile::Exists((m_home + "/.local/share/vorn").c_str()));
}

TEST_F(SpecialFolders, VariablesWin)
{
    std::string data = folder / "d", config = folder / "c", cache = folder / "k";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    setenv("XDG_MUSIC_DIR", "/srv/music", 1);
    // A relative path does not count, so the video lookup falls back to Videos under home.
    setenv("XDG_VIDEOS_DIR", "relative/ignored", 1);
    EXPECT_EQ(Get(LFile::GetUserDataFolder), data);
    EXPECT_EQ(Get(LFile::GetUserConfigFolderApp), config + "/vorn");
    EXPECT_EQ(Get(LFile::GetUserCacheFolderApp), cache + "/vorn");
    EXPECT_EQ(Get(LFile::GetUserMusicFolder), "/srv/music");
    EXPECT_EQ(Get(LFile::GetUserVideoFolder), m_home + "/Videos");
    // The test never makes "c" or "k", so the lookups had to create the base as well as the folder
    // inside it.
    EXPECT_TRUE(LFile::IsFolder((config + "/vorn").c_str()));
    EXPECT_TRUE(LFile::IsFolder((cache + "/vorn").c_str()));
    // A relative XDG base is ignored.
    setenv("XDG_DATA_HOME", "not/absolute", 1);
    // The same lookup gave another answer earlier in this test, so the variable has to be read
    // again on each call.
    EXPECT_EQ(Get(LFile::GetUserDataFolder), m_home + "/.local/share");
}

TEST_F(SpecialFolders, UserDirsFile)
{
    std::string config = m_home + "/.config";
    mkdir(config.c_str(), 0700);
    // Three forms of entry: a path under $HOME to be expanded, an absolute path, and $HOME alone,
    // which leads to the default.
    ASSERT_TRUE(WriteTestFile(config + "/user-dirs.dirs", "# written by xdg-user-dirs-update\n"
                                                          "XDG_MUSIC_DIR=\"$HOME/Tunes\"\n"
                                                          "XDG_VIDEOS_DIR=\"/media/films\"\n"
                                                          "XDG_DOWNLOAD_DIR=\"$HOME/\"\n"));
    EXPECT_EQ(Get(LFile::GetUserMusicFolder), m_home + "/Tunes");
    EXPECT_EQ(Get(LFile::GetUserVideoFolder), "/media/films");
    EXPECT_EQ(Get(LFile::GetUserDownloadFolder), m_home + "/Downloads"); // "$HOME/" means none
    // The file still names Tunes, so this shows that the variable outranks it.
    setenv("XDG_MUSIC_DIR", "/override", 1);
    EXPECT_EQ(Get(LFile::GetUserMusicFolder), "/override");
}

TEST_F(SpecialFolders, ProgramDataFolders)
{
    EXPECT_EQ(Get([](char* out) { LFile::GetUserDataFolderApp(out); }), m_home + "/.local/share/vorn");
    std::string shared = m_home + "/.local/share/vorn/Shared";
    // Shared must not exist yet, so that the next lookup is proved to create it.
    ASSERT_FALSE(LFile::Exists(shared.c_str()));
    EXPECT_EQ(Get([](char* out) { LFile::GetUserDataFolderAppSubFolder("Shared", out); }), shared);
    EXPECT_TRUE(LFile::IsFolder(shared.c_str()));
    // Unlike the XDG bases, which get 0700, this folder can be read by other users.
    EXPECT_EQ(TestFileMode(shared), mode_t(0755));
    EXPECT_EQ(Get(LFile::GetSharedDataFolderApp), shared);
    EXPECT_FALSE(LApplicationIsOldApplicationDataLocation("Vorn"));
}

TEST_F(SpecialFolders, TemporaryFolderIsPrivate)
{
    char out[kMaxPathBytes];
    // True means that this call created the folder. The second call returns false because the
    // folder is already there, which is not a failure: the path is filled in both times.
    EXPECT_TRUE(LFile::GetTempFolder(out));
    EXPECT_EQ(std::string(out), m_tmp + "/" + TempName());
    EXPECT_EQ(TestFileMode(out), mode_t(0700));
    EXPECT_FALSE(LFile::GetTempFolder(out));
    EXPECT_EQ(std::string(out), m_tmp + "/" + TempName());

    // Widens the mode by hand; the next lookup must narrow it again, even for a folder that
    // already exists.
    ASSERT_EQ(chmod(out, 0777), 0);
    LFile::GetTempFolder(out);
    EXPECT_EQ(TestFileMode(out), mode_t(0700));
}

TEST_F(SpecialFolders, TemporaryFolderNameTakenByALinkIsNotUsed)
{
    std::string elsewhere = folder / "elsewhere";
    mkdir(elsewhere.c_str(), 0777);
    // The link leads to a real folder with the right owner, so a check that follows links would
    // accept it. The lookup has to notice the link itself and fall back to the cache folder.
    ASSERT_EQ(symlink(elsewhere.c_str(), (m_tmp + "/" + TempName()).c_str()), 0);
    char out[kMaxPathBytes];
    LFile::GetTempFolder(out);
    EXPECT_EQ(std::string(out), m_home + "/.cache/vorn/tmp");
    EXPECT_EQ(TestFileMode(out), mode_t(0700));
}

TEST_F(SpecialFolders, TemporaryFolderNameTakenByAnotherUserIsNotUsed)
{
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to give the folder to another user";
    std::string taken = m_tmp + "/" + TempName();
    ASSERT_EQ(mkdir(taken.c_str(), 0777), 0);
    // Root can write to this folder whoever owns it, so trying to use it would succeed. Only
    // comparing the owner with the current user, 0 here, rules it out.
    ASSERT_EQ(chown(taken.c_str(), 65534, 65534), 0);
    char out[kMaxPathBytes];
    LFile::GetTempFolder(out);
    EXPECT_EQ(std::string(out), m_home + "/.cache/vorn/tmp");
}

TEST_F(SpecialFolders, HomeFromThePasswordFileWhenUnset)
{
    unsetenv("HOME");
    char out[kMaxPathBytes];
    LFile::GetUserFolder(out);
    // The account's real home differs between machines, so the test asks only for an absolute path
    // that is not the earlier HOME.
    EXPECT_EQ(out[0], '/');
    EXPECT_NE(std::string(out), m_home);
}

TEST_F(SpecialFolders, LookupByFolderType)
{
    char out[kMaxPathBytes];
    // The third argument is a fallback name under home. A known type ignores it, so "x" does not
    // appear in the result.
    GetUserSpecialFolder(out, kFolderTypeCurrentUser, "x");
    EXPECT_EQ(std::string(out), m_home);
    GetUserSpecialFolder(out, kFolderTypeMusic, "Music");
    EXPECT_EQ(std::string(out), m_home + "/Music");
    // Gives the temporary folder itself, without the per-user folder that GetTempFolder adds.
    GetUserSpecialFolder(out, kFolderTypeTemporaryItems, "");
    EXPECT_EQ(std::string(out), m_tmp);
    // No folder belongs to this type, so the fallback name is used.
    GetUserSpecialFolder(out, LFolderType('z', 'z', 'z', 'z'), "Other");
    EXPECT_EQ(std::string(out), m_home + "/Other");
}

TEST_F(SpecialFolders, InstalledApplicationLookup)
{
    std::string bin = m_home + "/.local/bin";
    ASSERT_TRUE(LFile::CreateFolderTree(bin.c_str()));
    // Mode 0755 makes the file executable, as an installed program would be.
    ASSERT_TRUE(WriteTestFile(bin + "/vorn-helper", "#!/bin/sh\n", 0755));
    char out[kMaxPathBytes];
    EXPECT_TRUE(LFile::GetInstalledApplicationExePath(out, "vorn-helper"));
    EXPECT_EQ(std::string(out), bin + "/vorn-helper");
    EXPECT_FALSE(LFile::GetInstalledApplicationExePath(out, "vorn-no-such-program"));
    // A failed lookup still writes a path, the name under /usr/bin, so callers must go by the
    // return value and not by whether the buffer was filled.
    EXPECT_EQ(std::string(out), "/usr/bin/vorn-no-such-program");
}
