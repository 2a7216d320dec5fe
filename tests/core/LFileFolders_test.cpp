/*
 * Checks listing, creating, copying and deleting folders against real files in a temporary folder.
 * Each test builds a small tree, makes one or more LFile calls and then looks at the disk as well
 * as at the return value, since a call can do part of its work and still return false. Symbolic
 * links run through many of the tests: they point out of the tree, back into it or at nothing, and
 * the expected results show whether a call treats a link as an entry or follows it.
 */
#include "LFile.h"
#include "support/LTestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

class Folders : public ::testing::Test
{
protected:
    // The test framework builds a new fixture for each test, so no test sees another's files.
    LTestFolder folder;

    std::string Make(const std::string& relative, const std::string& data = "x")
    {
        std::string path = folder / relative;
        EXPECT_TRUE(WriteTestFile(path, data)) << path;
        return path;
    }
    std::string MakeFolder(const std::string& relative)
    {
        std::string path = folder / relative;
        // mkdir makes a single level, so callers create parents before children.
        EXPECT_EQ(mkdir(path.c_str(), 0755), 0) << path;
        return path;
    }
};

template <class Iterator>
std::set<std::string> Names(const std::string& path)
{
    std::set<std::string> names;
    Iterator it(path.c_str());
    // The iterator stands on its first entry as soon as it is built, and an empty name means there
    // is none. Calling Next before reading the name would lose that entry. The set makes the
    // comparison independent of the order on disk.
    for (bool more = it.Name()[0] != '\0'; more; more = it.Next())
        names.insert(it.Name());
    return names;
}

} // namespace

TEST_F(Folders, IteratorSkipsHiddenAndZipResourceNames)
{
    Make("a.txt");
    Make(".hidden");
    MakeFolder("__MACOSX");
    Make("B.MP3");
    // The plain iterator leaves out names starting with a dot as well as __MACOSX; the one for all
    // files reports even "." and "..".
    EXPECT_EQ(Names<LFile::FolderIterator>(folder.Path()), (std::set<std::string>{"a.txt", "B.MP3"}));
    EXPECT_EQ(Names<LFile::FolderIteratorAllFiles>(folder.Path()),
              (std::set<std::string>{".", "..", "a.txt", ".hidden", "__MACOSX", "B.MP3"}));
}

TEST_F(Folders, IteratorOnAFileOrAMissingPath)
{
    std::string song = Make("song.mp3");
    Make("other.mp3");
    // Given a file, the iterator yields just that file and not its neighbour other.mp3.
    EXPECT_EQ(Names<LFile::FolderIterator>(song), (std::set<std::string>{"song.mp3"}));
    EXPECT_TRUE(Names<LFile::FolderIterator>(folder / "missing").empty());
    LFile::FolderIterator it((folder / "missing").c_str());
    EXPECT_STREQ(it.Name(), "");
    // Asking for more after the end is allowed and stays false.
    EXPECT_FALSE(it.Next());
}

TEST_F(Folders, IteratorPatternIgnoresCase)
{
    std::string lower = Make("song.mp3");
    // Iterating the upper-case name of a file that is not there yields
    // nothing; the same name stored as the pattern matches case-blind.
    ASSERT_EQ(rename(lower.c_str(), (folder / "SONG.MP3").c_str()), 0);
    LFile::FolderIterator it((folder / "SONG.MP3").c_str());
    EXPECT_STREQ(it.Name(), "SONG.MP3");
    char path[kMaxPathBytes];
    it.GetPath(path);
    EXPECT_EQ(std::string(path), folder / "SONG.MP3");
    EXPECT_FALSE(it.IsFolder());
    // Once Next has returned false, the name is empty again, the same state as for a missing path.
    EXPECT_FALSE(it.Next());
    EXPECT_STREQ(it.Name(), "");
}

TEST_F(Folders, CreateFolderTree)
{
    std::string deep = folder / "x/y/z";
    EXPECT_TRUE(LFile::CreateFolderTree(deep.c_str()));
    EXPECT_TRUE(LFile::IsFolder(deep.c_str()));
    // The missing parents get the default mode too, not only the last folder.
    for (const char* part : {"x", "x/y", "x/y/z"})
        EXPECT_EQ(TestFileMode(folder / part), mode_t(0755)) << part;
    // The result tells whether something was created, so a tree that already exists gives false.
    EXPECT_FALSE(LFile::CreateFolderTree(deep.c_str()));
    EXPECT_TRUE(LFile::CreateFolderTree((folder / "private/p").c_str(), kPrivateFolderMode));
    EXPECT_EQ(TestFileMode(folder / "private/p"), mode_t(0700));
    std::string file = Make("file");
    // A regular file in the middle of the path cannot hold a folder.
    EXPECT_FALSE(LFile::CreateFolderTree((file + "/sub").c_str()));
}

TEST_F(Folders, DeleteFolderAndFilesKeepsSubfolders)
{
    MakeFolder("d");
    Make("d/file");
    MakeFolder("d/sub");
    Make("d/sub/inner");
    // False because sub keeps the folder from being removed, yet the file directly inside it is
    // already gone.
    EXPECT_FALSE(LFile::DeleteFolderAndFiles((folder / "d").c_str()));
    EXPECT_FALSE(LFile::Exists((folder / "d/file").c_str()));
    EXPECT_TRUE(LFile::Exists((folder / "d/sub/inner").c_str()));

    MakeFolder("flat");
    Make("flat/.hidden");
    Make("flat/a");
    // The hidden file must be deleted as well, since a folder can only be removed when it is
    // empty.
    EXPECT_TRUE(LFile::DeleteFolderAndFiles((folder / "flat").c_str()));
    EXPECT_FALSE(LFile::Exists((folder / "flat").c_str()));
}

TEST_F(Folders, DeleteFolderAndFilesDeletesLinksNotTheirTargets)
{
    MakeFolder("outside");
    std::string keep = Make("outside/keep");
    MakeFolder("d");
    ASSERT_EQ(symlink(keep.c_str(), (folder / "d/file-link").c_str()), 0);
    ASSERT_EQ(symlink((folder / "outside").c_str(), (folder / "d/folder-link").c_str()), 0);
    // The link to a file is removed as an entry, while the link to a folder stays like a subfolder
    // would. That remaining entry keeps d in place, hence false.
    EXPECT_FALSE(LFile::DeleteFolderAndFiles((folder / "d").c_str()));
    EXPECT_FALSE(LFile::Exists((folder / "d/file-link").c_str()));
    EXPECT_TRUE(LFile::Exists((folder / "d/folder-link").c_str()));
    EXPECT_EQ(ReadTestFile(keep), "x");
}

TEST_F(Folders, DeleteFolderTreeNeverFollowsALinkOutOfTheTree)
{
    MakeFolder("outside");
    std::string keep = Make("outside/keep", "precious");
    MakeFolder("tree");
    MakeFolder("tree/sub");
    Make("tree/sub/a");
    Make("tree/.hidden");
    ASSERT_EQ(symlink((folder / "outside").c_str(), (folder / "tree/sub/link").c_str()), 0);
    ASSERT_EQ(symlink(keep.c_str(), (folder / "tree/file-link").c_str()), 0);
    // Following this link would lead back to the top of the tree again and again.
    ASSERT_EQ(symlink((folder / "tree").c_str(), (folder / "tree/sub/cycle").c_str()), 0);
    // Success requires the hidden file and the three links to go as plain entries; stepping
    // through the first link would have reached keep.
    EXPECT_TRUE(LFile::DeleteFolderTree((folder / "tree").c_str()));
    EXPECT_FALSE(LFile::Exists((folder / "tree").c_str()));
    EXPECT_EQ(ReadTestFile(keep), "precious");
    // An empty path is refused rather than taken as some folder.
    EXPECT_FALSE(LFile::DeleteFolderTree(""));
}

TEST_F(Folders, DeleteFolderTreeGivenALinkDeletesNothingBehindIt)
{
    MakeFolder("real");
    Make("real/keep");
    ASSERT_EQ(symlink((folder / "real").c_str(), (folder / "link").c_str()), 0);
    // The rule also holds for the starting path: a link given as the tree is refused.
    EXPECT_FALSE(LFile::DeleteFolderTree((folder / "link").c_str()));
    EXPECT_TRUE(LFile::Exists((folder / "real/keep").c_str()));
}

TEST_F(Folders, DeleteFolderTreeAlwaysRemovesLockedEntries)
{
    MakeFolder("t");
    MakeFolder("t/ro");
    Make("t/ro/file");
    // Removing an entry needs write permission on its folder, so for an ordinary user 0500 on ro
    // protects the file until the mode is changed.
    ASSERT_EQ(chmod((folder / "t/ro").c_str(), 0500), 0);
    EXPECT_TRUE(LFile::DeleteFolderTreeAlways((folder / "t").c_str()));
    EXPECT_FALSE(LFile::Exists((folder / "t").c_str()));
}

TEST_F(Folders, CopyFolderFilesCopiesTheTreeAndLinksAsLinks)
{
    MakeFolder("src");
    Make("src/a.wav", "audio");
    MakeFolder("src/sub");
    Make("src/sub/b", "bee");
    // An executable mode differs from that of ordinary new files, so a copy that loses the mode is
    // noticed.
    ASSERT_EQ(chmod((folder / "src/sub/b").c_str(), 0755), 0);
    // The target is relative, so the copied link must keep this exact text; it then leads to the
    // copy of b inside the destination.
    ASSERT_EQ(symlink("sub/b", (folder / "src/link").c_str()), 0);
    // Neither new nor parent exists yet; the copy has to create them.
    std::string destination = folder / "new/parent/dst";
    LFile::CopyFolderFiles((folder / "src").c_str(), destination.c_str());
    EXPECT_EQ(ReadTestFile(destination + "/a.wav"), "audio");
    EXPECT_EQ(ReadTestFile(destination + "/sub/b"), "bee");
    EXPECT_EQ(TestFileMode(destination + "/sub/b"), mode_t(0755));
    char target[64] = {};
    // readlink adds no terminator. The zeroed array and the one byte held back supply it.
    ASSERT_GT(readlink((destination + "/link").c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "sub/b");
}

TEST_F(Folders, CopyFolderFilesEndsOnLinkCycles)
{
    MakeFolder("src");
    MakeFolder("src/a");
    Make("src/a/f", "data");
    // From src/a this leads up to src, which contains a again. The next link does the same through
    // an absolute path.
    ASSERT_EQ(symlink("..", (folder / "src/a/up").c_str()), 0);
    ASSERT_EQ(symlink((folder / "src").c_str(), (folder / "src/a/self").c_str()), 0);
    LFile::CopyFolderFiles((folder / "src").c_str(), (folder / "dst").c_str());
    EXPECT_EQ(ReadTestFile(folder / "dst/a/f"), "data");
    struct stat st;
    // lstat examines the link itself, where stat would report the folder behind it.
    ASSERT_EQ(lstat((folder / "dst/a/up").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(Folders, CopyFolderFilesNeverWritesThroughALinkInTheDestination)
{
    MakeFolder("src");
    Make("src/a.wav", "new");
    std::string outside = Make("outside.wav", "precious");
    MakeFolder("dst");
    // Opening the destination name for writing would go through this link and overwrite
    // outside.wav. The link has to be replaced by a new regular file.
    ASSERT_EQ(symlink(outside.c_str(), (folder / "dst/a.wav").c_str()), 0);
    LFile::CopyFolderFiles((folder / "src").c_str(), (folder / "dst").c_str());
    EXPECT_EQ(ReadTestFile(outside), "precious");
    EXPECT_EQ(ReadTestFile(folder / "dst/a.wav"), "new");
    struct stat st;
    ASSERT_EQ(lstat((folder / "dst/a.wav").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST_F(Folders, CopyFolderFilesIntoItselfEnds)
{
    MakeFolder("src");
    Make("src/f", "data");
    // The destination lies within the source, so a listing taken during the copy could meet the
    // copy itself and go on without end.
    LFile::CopyFolderFiles((folder / "src").c_str(), (folder / "src/copy").c_str());
    EXPECT_EQ(ReadTestFile(folder / "src/copy/f"), "data");
    EXPECT_FALSE(LFile::Exists((folder / "src/copy/copy").c_str()));
}

TEST_F(Folders, CopyFolderFilesOfAMissingSourceDoesNothing)
{
    LFile::CopyFolderFiles((folder / "missing").c_str(), (folder / "dst").c_str());
    // Not even an empty destination folder is left.
    EXPECT_FALSE(LFile::Exists((folder / "dst").c_str()));
}

TEST_F(Folders, SetFolderSecurityAllAccessNeverMakesAnythingWorldWritable)
{
    MakeFolder("component");
    MakeFolder("component/bin");
    Make("component/bin/tool");
    Make("component/readme");
    std::string outside = Make("outside");
    // The owner's execute bit decides the result: the tool goes from 0700 to 0755, the readme from
    // 0600 to 0644. Others gain reading, not writing.
    ASSERT_EQ(chmod((folder / "component/bin/tool").c_str(), 0700), 0);
    ASSERT_EQ(chmod((folder / "component/readme").c_str(), 0600), 0);
    ASSERT_EQ(chmod((folder / "component/bin").c_str(), 0700), 0);
    ASSERT_EQ(chmod(outside.c_str(), 0600), 0);
    ASSERT_EQ(symlink(outside.c_str(), (folder / "component/link").c_str()), 0);
    LFile::SetFolderSecurityAllAccess((folder / "component").c_str());
    EXPECT_EQ(TestFileMode(folder / "component"), mode_t(0755));
    EXPECT_EQ(TestFileMode(folder / "component/bin"), mode_t(0755));
    EXPECT_EQ(TestFileMode(folder / "component/bin/tool"), mode_t(0755));
    EXPECT_EQ(TestFileMode(folder / "component/readme"), mode_t(0644));
    // The link inside the component leads here; an unchanged mode shows that it was not followed.
    EXPECT_EQ(TestFileMode(outside), mode_t(0600));
}

TEST_F(Folders, CopyFileReplacesOnlyWhenComplete)
{
    std::string source = Make("source.wav", "new data");
    // Writable by everyone on purpose: the copy must end as 0644, without write permission for
    // group and others.
    ASSERT_EQ(chmod(source.c_str(), 0666), 0);
    std::string destination = Make("dest.wav", "old data");
    EXPECT_TRUE(LFile::CopyFile(source.c_str(), destination.c_str()));
    EXPECT_EQ(ReadTestFile(destination), "new data");
    EXPECT_EQ(TestFileMode(destination), mode_t(0644));
    struct stat a, b;
    ASSERT_EQ(stat(source.c_str(), &a), 0);
    ASSERT_EQ(stat(destination.c_str(), &b), 0);
    // The copy takes over the modification time, compared here in whole seconds.
    EXPECT_EQ(a.st_mtim.tv_sec, b.st_mtim.tv_sec);

    // A source that cannot be read must leave the earlier destination as it was.
    EXPECT_FALSE(LFile::CopyFile((folder / "missing").c_str(), destination.c_str()));
    EXPECT_EQ(ReadTestFile(destination), "new data");
    EXPECT_FALSE(LFile::CopyFile(source.c_str(), (folder / "no/folder/x").c_str()));
    std::vector<std::string> leftovers;
    for (LFile::FolderIteratorAllFiles it(folder.Path().c_str()); it.Name()[0]; it.Next())
        leftovers.push_back(it.Name());
    // After one successful copy and two failed ones, a fifth entry would be a temporary file left
    // behind.
    EXPECT_EQ(leftovers.size(), 4u); // ., .., source.wav, dest.wav
}

TEST(FileExistence, DanglingLinksStillNameAnEntry)
{
    LTestFolder folder;
    std::string link = folder / "dangling";
    ASSERT_EQ(symlink("/nonexistent/target", link.c_str()), 0);
    // The link's target does not exist, so this holds only if the link itself is examined.
    EXPECT_TRUE(LFile::Exists(link.c_str()));
    EXPECT_FALSE(LFile::Exists((folder / "missing").c_str()));
    // The check reads errno, so setting it by hand stands in for a failed create call.
    errno = EEXIST;
    EXPECT_TRUE(LFile::IsErrorAlreadyExists());
}
