/*
 * Checks that LGetPrivateRuntimeFolder returns a folder only this user can enter, making it or
 * tightening its mode where needed. Each test sets or clears XDG_RUNTIME_DIR for its own duration,
 * calls the function, and then looks at the returned path and the folder on disk. Links, folders
 * of another user and overlong paths have to give false.
 */
#include "LPrivateRuntimeFolder.h"

#include "ProcessTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

TEST(LPrivateRuntimeFolder, IsAPrivateFolderInTheRuntimeDirectory)
{
    TemporaryFolder runtime;
    ScopedEnvironment environment("XDG_RUNTIME_DIR", runtime.Path().c_str());
    char folder[kPrivateRuntimeFolderBytes];
    ASSERT_TRUE(LGetPrivateRuntimeFolder(folder));
    EXPECT_EQ(std::string(folder), runtime.Path() + "/vorn");
    struct stat status {};
    ASSERT_EQ(stat(folder, &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_TRUE(LGetPrivateRuntimeFolder(folder)) << "an existing folder is taken as it is";
}

TEST(LPrivateRuntimeFolder, WithoutRuntimeDirectoryUsesAFolderNamedForTheUser)
{
    ScopedEnvironment environment("XDG_RUNTIME_DIR", nullptr);
    char folder[kPrivateRuntimeFolderBytes];
    ASSERT_TRUE(LGetPrivateRuntimeFolder(folder));
    // The name holds the effective user id, so user 1000 gets /tmp/vorn-1000.
    EXPECT_EQ(std::string(folder), "/tmp/vorn-" + std::to_string(geteuid()));
}

TEST(LPrivateRuntimeFolder, AFolderOpenToOthersIsClosed)
{
    TemporaryFolder runtime;
    ScopedEnvironment environment("XDG_RUNTIME_DIR", runtime.Path().c_str());
    const std::string path = runtime.Path() + "/vorn";
    ASSERT_EQ(mkdir(path.c_str(), 0777), 0);
    // The umask reduces the mode given to mkdir, for example to 0755 under 022; chmod makes the
    // folder really open to everyone.
    ASSERT_EQ(chmod(path.c_str(), 0777), 0);
    char folder[kPrivateRuntimeFolderBytes];
    ASSERT_TRUE(LGetPrivateRuntimeFolder(folder));
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
}

// Somebody else may have made the folder first, in /tmp, to read or replace
// our files: it is refused.
TEST(LPrivateRuntimeFolder, RefusesAFolderOfAnotherUserOrALink)
{
    TemporaryFolder runtime;
    ScopedEnvironment environment("XDG_RUNTIME_DIR", runtime.Path().c_str());
    const std::string path = runtime.Path() + "/vorn";
    char folder[kPrivateRuntimeFolderBytes];

    // The link leads to an existing folder, so following it would find nothing missing; it has to
    // be refused for being a link.
    ASSERT_EQ(symlink(runtime.Path().c_str(), path.c_str()), 0);
    EXPECT_FALSE(LGetPrivateRuntimeFolder(folder));
    // A refusal also leaves an empty path.
    EXPECT_EQ(folder[0], 0);
    ASSERT_EQ(unlink(path.c_str()), 0);

    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give the folder away";
    // The mode is already right, so only the owner can be the reason for the refusal.
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(LGetPrivateRuntimeFolder(folder));
}

TEST(LPrivateRuntimeFolder, TooLongAPathIsRefused)
{
    // That is 301 characters before any folder name is added, and a single name on common Linux
    // file systems ends at 255 bytes.
    const std::string longPath = "/" + std::string(300, 'x');
    ScopedEnvironment environment("XDG_RUNTIME_DIR", longPath.c_str());
    char folder[kPrivateRuntimeFolderBytes];
    EXPECT_FALSE(LGetPrivateRuntimeFolder(folder));
}
