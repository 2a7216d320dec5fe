/*
 * Exercises LAtomicFileWriter on real files in a test folder, both in one call with WriteWholeFile
 * and as a stream of Begin, Write and Commit. New data gathers in a temporary file in the same
 * folder and takes the target's name at Commit, so a reader sees the old contents until then. The
 * tests therefore compare contents, mode and the number of folder entries after success,
 * abandonment, a failed write, a killed process and rival threads. Two tests fork, since a file
 * size limit and SIGKILL act on a whole process.
 */
#include "LAtomicFileWriter.h"
#include "LFile.h"
#include "LWriteFile.h"
#include "support/LTestFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

class AtomicWrite : public ::testing::Test
{
protected:
    LTestFolder folder;

    // Entries of the test folder, to see that no temporary file is left.
    size_t EntryCount()
    {
        size_t count = 0;
        for (LFile::FolderIteratorAllFiles it(folder.Path().c_str()); it.Name()[0]; it.Next())
            ++count;
        // Two is taken off for the entries "." and "..", so a folder holding one file counts 3 and
        // gives 1.
        return count - 2;
    }
};

} // namespace

TEST_F(AtomicWrite, WritesANewFile)
{
    std::string path = folder / "library.xml";
    EXPECT_TRUE(LAtomicFileWriter::WriteWholeFile(path.c_str(), "<a/>", 4));
    EXPECT_EQ(ReadTestFile(path), "<a/>");
    EXPECT_EQ(TestFileMode(path), mode_t(0644));
    EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(AtomicWrite, ReplacesAndKeepsTheFilesOwnPermissions)
{
    std::string path = folder / "private.xml";
    ASSERT_TRUE(WriteTestFile(path, "old", 0600));
    // chmod sets the exact mode, whatever the umask made of the one given at creation.
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    EXPECT_TRUE(LAtomicFileWriter::WriteWholeFile(path.c_str(), "new contents", 12));
    EXPECT_EQ(ReadTestFile(path), "new contents");
    EXPECT_EQ(TestFileMode(path), mode_t(0600));

    // The old mode is kept less the bits 022: 0666 becomes 0644, while 0600 above had nothing to
    // lose.
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    EXPECT_TRUE(LAtomicFileWriter::WriteWholeFile(path.c_str(), "x", 1));
    EXPECT_EQ(TestFileMode(path), mode_t(0644)); // never group- or world-writable
}

TEST_F(AtomicWrite, WritesThroughALink)
{
    std::string real = folder / "real.xml";
    std::string link = folder / "link.xml";
    ASSERT_TRUE(WriteTestFile(real, "old"));
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    // Renaming a temporary file onto the link's own path would turn the link into a regular file.
    // The write has to land on the file it names, and lstat, which does not follow links, then
    // shows that the link is still one.
    EXPECT_TRUE(LAtomicFileWriter::WriteWholeFile(link.c_str(), "new", 3));
    EXPECT_EQ(ReadTestFile(real), "new");
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// The program's own files: a link, a pipe or a folder in their place is
// refused with what it is, and neither it nor what a link names changes; a
// regular file is replaced as usual.
TEST_F(AtomicWrite, OwnFilesRefuseAnythingButARegularFile)
{
    const std::string target = folder / "elsewhere.xml";
    ASSERT_TRUE(WriteTestFile(target, "not ours"));
    struct Case {
        const char* name;
        const char* kind; // "" for a regular file
    } cases[] = { { "link.xml", "a symbolic link" }, { "pipe.xml", "a pipe" }, { "dir.xml", "a folder" },
                  { "plain.xml", "" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / c.name;
        if (std::string(c.name) == "link.xml")
            ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
        else if (std::string(c.name) == "pipe.xml")
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        else if (std::string(c.name) == "dir.xml")
            ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
        else
            ASSERT_TRUE(WriteTestFile(path, "old"));
        LAtomicFileWriter writer;
        // RegularFileOnly makes the difference from the test above, where a link was followed. For
        // the pipe, Begin has to refuse without opening it for writing in the blocking way, as
        // that would wait for a reader that never comes.
        const bool begun = writer.Begin(path.c_str(), kFileMode, LAtomicFileWriter::ModeForNewFile,
                                        LAtomicFileWriter::RegularFileOnly);
        if (!*c.kind) {
            ASSERT_TRUE(begun);
            EXPECT_TRUE(writer.Write("new", 3) && writer.Commit());
            EXPECT_EQ(ReadTestFile(path), "new");
            continue;
        }
        EXPECT_FALSE(begun);
        // The refusal quotes the path and then says what stands there, for example
        // "<folder>/pipe.xml" is a pipe.
        EXPECT_NE(writer.Refusal().find("\"" + path + "\" is " + c.kind), std::string::npos) << writer.Refusal();
        struct stat st;
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_FALSE(S_ISREG(st.st_mode)) << "left as it was";
    }
    EXPECT_EQ(ReadTestFile(target), "not ours");
}

TEST_F(AtomicWrite, StreamingWriterAndAbort)
{
    std::string path = folder / "chain.sdf";
    ASSERT_TRUE(WriteTestFile(path, "old"));
    {
        LAtomicFileWriter writer;
        ASSERT_TRUE(writer.Begin(path.c_str()));
        // Declared after the writer, so destroyed before it, while the writer still exists.
        LWriteFileRef file(writer.Descriptor());
        EXPECT_TRUE(file.WriteString("half"));
        EXPECT_EQ(ReadTestFile(path), "old");
        // Destroyed without Commit: abandoned.
    }
    EXPECT_EQ(ReadTestFile(path), "old");
    EXPECT_EQ(EntryCount(), 1u);

    LAtomicFileWriter writer;
    ASSERT_TRUE(writer.Begin(path.c_str()));
    EXPECT_TRUE(writer.Write("part1,", 6));
    EXPECT_TRUE(writer.Write("part2", 5));
    EXPECT_TRUE(writer.Commit());
    EXPECT_EQ(ReadTestFile(path), "part1,part2");
    // The first Commit ended the write; a second one has nothing to put in place and says so.
    EXPECT_FALSE(writer.Commit());
}

TEST_F(AtomicWrite, RefusesToReplaceAFolder)
{
    std::string path = folder / "folder";
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    EXPECT_FALSE(LAtomicFileWriter::WriteWholeFile(path.c_str(), "x", 1));
    EXPECT_TRUE(LFile::IsFolder(path.c_str()));
    // A missing parent folder is a failure: the writer does not make it.
    EXPECT_FALSE(LAtomicFileWriter::WriteWholeFile((folder / "missing/x").c_str(), "x", 1));
}

TEST_F(AtomicWrite, AFailedWriteLeavesTheOldFileIntact)
{
    // The child runs under a 64 KiB file size limit: the write fails as on a
    // full disk.
    std::string path = folder / "settings.xml";
    std::string old = "<settings>keep me</settings>";
    ASSERT_TRUE(WriteTestFile(path, old));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default SIGXFSZ would end the child at the limit. Ignored, it lets write fail with
        // EFBIG, which the writer can report.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {65536, 65536};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string big(200000, 'z');
        bool written = LAtomicFileWriter::WriteWholeFile(path.c_str(), big.data(), big.size());
        // _exit leaves without running the test program's own exit handlers in the child. The code
        // is turned round: 0 means that the write reported its failure.
        _exit(written ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write was reported as done";
    EXPECT_EQ(ReadTestFile(path), old);
    EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(AtomicWrite, ReplaceWithLink)
{
    std::string path = folder / "entry";
    ASSERT_TRUE(WriteTestFile(path, "file"));
    EXPECT_TRUE(LAtomicFileWriter::ReplaceWithLink(path.c_str(), "target"));
    char target[32] = {};
    // readlink adds no terminator. Reading at most 31 bytes into the zeroed 32 keeps one.
    ASSERT_GT(readlink(path.c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "target");
    EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(AtomicWrite, AKilledWritersTemporaryFileGoesAtTheNextWriteButALiveOneStays)
{
    const std::string path = folder / "settings.xml";
    ASSERT_TRUE(LAtomicFileWriter::WriteWholeFile(path.c_str(), "old", 3));

    // A writer killed half-way: its temporary file stays behind.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        LAtomicFileWriter writer;
        const std::string block(1 << 20, 'x');
        if (!writer.Begin(path.c_str()) || !writer.Write(block.data(), block.size()))
            _exit(1);
        (void)!write(ready[1], "r", 1);
        // The child must not return or exit by itself, as that could run the writer's destructor
        // and remove the file this test needs. SIGKILL runs no destructor.
        for (;;)
            pause();
    }
    char byte = 0;
    // Waits for the child's byte, sent once its 1 MiB is written, so that the kill finds a
    // temporary file in place.
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    close(ready[1]);
    kill(child, SIGKILL);
    int status = 0;
    // Collecting the child makes sure that it is gone before the count: settings.xml and its
    // temporary file make 2.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(EntryCount(), 2u);

    // A live writer of the same file keeps its temporary file meanwhile.
    LAtomicFileWriter live;
    ASSERT_TRUE(live.Begin(path.c_str()));
    ASSERT_TRUE(live.Write("live", 4));
    EXPECT_EQ(EntryCount(), 2u) << "the killed writer's file is gone, the live one's is there";
    // A whole write by a second writer, clean-up included, while the first is still open. The
    // later Commit wins, so "live" replaces "next".
    ASSERT_TRUE(LAtomicFileWriter::WriteWholeFile(path.c_str(), "next", 4));
    EXPECT_TRUE(LFile::Exists(live.TemporaryPath()));
    ASSERT_TRUE(live.Commit());
    EXPECT_EQ(ReadTestFile(path), "live");
    EXPECT_EQ(EntryCount(), 1u);
}

// Writers of one file in several threads (the savers and a second copy of
// the program): each one's clean-up of stale temporary files runs while the
// others commit, and must never take a file that is being renamed.
TEST_F(AtomicWrite, WritersOfOneFileAtOnceAllSucceedAndLeaveOneWholeFile)
{
    const std::string path = folder / "library.xml";
    constexpr int kThreads = 4;
    constexpr int kWrites = 400;
    std::atomic<int> failed { 0 };
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([&, t] {
            // Each thread has its own letter and length, from 4096 times a to 4099 times d, so a
            // file mixed from two writers would hold two letters.
            const std::string text(4096 + t, char('a' + t));
            for (int i = 0; i < kWrites; ++i)
                if (!LAtomicFileWriter::WriteWholeFile(path.c_str(), text.data(), text.size()))
                    failed.fetch_add(1);
        });
    for (std::thread& writer : writers)
        writer.join();
    EXPECT_EQ(failed.load(), 0);
    const std::string kept = ReadTestFile(path);
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept, std::string(kept.size(), kept[0])) << "one writer's whole text";
    EXPECT_EQ(EntryCount(), 1u) << "no temporary file is left";
}
