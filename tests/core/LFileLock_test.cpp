/*
 * Tests file locking between processes, as lock conflicts have to be produced by someone else
 * holding the lock. LockHolder forks a child that takes a lock, reports over a pipe and keeps it
 * until the parent lets go; the tests then try to open, lock or wait for the same file and look at
 * result, errno and elapsed time. Held must be checked first, because without a lock in the child
 * the expected refusals prove nothing.
 */
#include "LFile.h"
#include "LFileOpen.h"
#include "LFlockTimed.h"
#include "LLockFile.h"
#include "LReadFile.h"
#include "LWriteFile.h"
#include "support/LTestFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <memory>
#include <sys/file.h>
#include <sys/wait.h>

namespace {

// Another process holding a lock on a file until told to let go.
class LockHolder
{
public:
    // Shared and Exclusive lock the named file itself; LockFile goes through LLockFile, which
    // locks a separate file beside it.
    enum Kind { Shared, Exclusive, LockFile };

    LockHolder(const std::string& path, Kind kind)
    {
        // One pipe for each direction: down is held open by the parent as the sign to keep the
        // lock, up brings the child's answer.
        int down[2], up[2];
        if (pipe(down) != 0 || pipe(up) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            // Needed for the release: while the child held its own copy of this end, its read
            // below would not see the pipe close, and it would wait for ever.
            close(down[1]);
            close(up[0]);
            bool held = false;
            LLockFile lockFile;
            if (kind == LockFile) {
                held = lockFile.Lock(path.c_str()) == LLockFile::Result::Held;
            } else {
                int fd = open(path.c_str(), O_RDONLY | O_CREAT, 0644);
                held = fd >= 0 && flock(fd, kind == Shared ? LOCK_SH : LOCK_EX) == 0;
            }
            char c = held ? 'y' : 'n';
            // After reporting, the child blocks in read until the parent closes its end, which
            // arrives as 0 bytes. The test only uses up the results; the child goes on to release
            // either way.
            if (write(up[1], &c, 1) != 1 || read(down[0], &c, 1) < 0) {
            }
            // _exit runs no destructors, so the lock file has to be released by hand. A plain
            // flock ends with the process.
            lockFile.Release();
            _exit(0);
        }
        close(down[0]);
        close(up[1]);
        m_toChild = down[1];
        char c = 0;
        // Waits until the child has tried its lock, so no test starts too early. A child that dies
        // first closes the pipe, which reads as not held.
        m_held = read(up[0], &c, 1) == 1 && c == 'y';
        close(up[0]);
    }
    ~LockHolder() { Release(); }
    bool Held() const { return m_held; }
    void Release()
    {
        // Makes a second call harmless, so the destructor may follow an explicit Release, and
        // covers a fork that failed.
        if (m_pid <= 0)
            return;
        // Closing must come before waiting: the child leaves only once the pipe is closed. After
        // waitpid the lock is certainly gone.
        close(m_toChild);
        int status;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_toChild = -1;
    bool m_held = false;
};

class FileLocks : public ::testing::Test
{
protected:
    LTestFolder folder;
};

double ElapsedMs(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

TEST_F(FileLocks, WritingNeverTruncatesAFileAnotherProcessIsReading)
{
    std::string path = folder / "library.xml";
    ASSERT_TRUE(WriteTestFile(path, "<library>precious</library>"));
    LockHolder reader(path, LockHolder::Shared);
    ASSERT_TRUE(reader.Held());
    LWriteFile writer;
    EXPECT_FALSE(writer.Open(path.c_str()));
    // The refusal comes from the lock, and the contents checked next are intact, so truncation
    // cannot be part of the open; it has to follow the lock.
    EXPECT_EQ(errno, EWOULDBLOCK);
    EXPECT_EQ(ReadTestFile(path), "<library>precious</library>");
    reader.Release();
    ASSERT_TRUE(writer.Open(path.c_str()));
    EXPECT_EQ(ReadTestFile(path), ""); // truncated once the lock is ours
}

TEST_F(FileLocks, ReadersShareAndWritersExclude)
{
    std::string path = folder / "settings.xml";
    ASSERT_TRUE(WriteTestFile(path, "data"));
    {
        LockHolder reader(path, LockHolder::Shared);
        ASSERT_TRUE(reader.Held());
        LReadFile second;
        EXPECT_TRUE(second.OpenShared(path.c_str()));
        // A reader elsewhere does not stop other readers but does block a writer, which is what
        // this asks.
        EXPECT_TRUE(LFile::TestFileShareWriteBlocked(path.c_str()));
    }
    {
        LockHolder writer(path, LockHolder::Exclusive);
        ASSERT_TRUE(writer.Held());
        LReadFile reader;
        EXPECT_FALSE(reader.OpenShared(path.c_str()));
        EXPECT_EQ(errno, EWOULDBLOCK);
        // Media files are read without locks.
        EXPECT_TRUE(reader.Open(path.c_str()));
        EXPECT_TRUE(LFile::TestFileShareWriteBlocked(path.c_str()));
    }
    EXPECT_FALSE(LFile::TestFileShareWriteBlocked(path.c_str()));
    EXPECT_FALSE(LFile::TestFileShareWriteBlocked((folder / "missing").c_str()));
}

TEST_F(FileLocks, UpdateInPlaceWaitsForTheLockAndKeepsTheData)
{
    std::string path = folder / "bpm.db";
    ASSERT_TRUE(WriteTestFile(path, "records"));
    LockHolder holder(path, LockHolder::Exclusive);
    ASSERT_TRUE(holder.Held());
    LWriteFile file;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(file.OpenUpdate(path.c_str(), kFlockTimeout200Ms));
    // The bound lies below the 200 ms limit; it only has to show that the call waited instead of
    // failing at once.
    EXPECT_GE(ElapsedMs(start), 150);
    holder.Release();
    ASSERT_TRUE(file.OpenUpdate(path.c_str(), kFlockTimeout200Ms));
    EXPECT_EQ(ReadTestFile(path), "records");
}

TEST_F(FileLocks, FlockTimedGivesUpAfterItsDoublingWaits)
{
    std::string path = folder / "held";
    LockHolder holder(path, LockHolder::Exclusive);
    ASSERT_TRUE(holder.Held());
    // The file exists already, because the holder's open creates it.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Sleeps of 7, 14, 28, 56 and 112 ms: about 217 ms, no try after the last.
    auto start = std::chrono::steady_clock::now();
    EXPECT_NE(flocktimed(fd, LOCK_EX | LOCK_NB, kFlockTimeout200Ms), 0);
    double elapsed = ElapsedMs(start);
    // 7 + 14 + 28 + 56 + 112 = 217, so 215 proves that the five sleeps took place. The upper bound
    // leaves room for a busy machine.
    EXPECT_GE(elapsed, 215);
    EXPECT_LT(elapsed, 600);
    EXPECT_EQ(errno, EWOULDBLOCK);
    close(fd);
}

TEST_F(FileLocks, FlockTimedTakesTheLockOnceReleased)
{
    std::string path = folder / "released";
    auto holder = std::make_unique<LockHolder>(path, LockHolder::Exclusive);
    ASSERT_TRUE(holder->Held());
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The lock is still held here, so this shows that the quick success below is due to the
    // release.
    EXPECT_NE(flocktimed(fd, LOCK_SH | LOCK_NB, 50), 0);
    holder.reset();
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(flocktimed(fd, LOCK_SH | LOCK_NB, kFlockTimeout1000Ms), 0);
    EXPECT_LT(ElapsedMs(start), 30); // the first try, not the one after 33 ms
    close(fd);
    EXPECT_NE(flocktimed(-1, LOCK_EX | LOCK_NB, kFlockTimeout10000Ms), 0); // not EWOULDBLOCK: at once
}

TEST_F(FileLocks, LockFileBesideTheDataFile)
{
    std::string data = folder / "Temp1.wav";
    LLockFile lock;
    ASSERT_EQ(lock.Lock(data.c_str()), LLockFile::Result::Held);
    EXPECT_TRUE(lock.IsHeld());
    // The extension is replaced, not extended: Temp1.wav is guarded by Temp1.lck.
    EXPECT_EQ(std::string(lock.LockPath()), folder / "Temp1.lck");
    EXPECT_TRUE(LFile::Exists((folder / "Temp1.lck").c_str()));
    EXPECT_EQ(TestFileMode(folder / "Temp1.lck"), mode_t(0644));
    // A second holder, even in this process, is refused.
    LLockFile second;
    EXPECT_EQ(second.Lock(data.c_str()), LLockFile::Result::Busy);
    EXPECT_FALSE(second.IsHeld());
    // Releasing also deletes the lock file, after which the refused object can try again and
    // succeed.
    lock.Release();
    EXPECT_FALSE(LFile::Exists((folder / "Temp1.lck").c_str()));
    EXPECT_EQ(second.Lock(data.c_str()), LLockFile::Result::Held);
}

TEST_F(FileLocks, LockFileBetweenProcesses)
{
    std::string data = folder / "Temp2.wav";
    {
        LockHolder other(data, LockHolder::LockFile);
        ASSERT_TRUE(other.Held());
        LLockFile lock;
        EXPECT_EQ(lock.Lock(data.c_str()), LLockFile::Result::Busy);
        // Callers trying numbered names move on to the next one.
        EXPECT_EQ(lock.Lock((folder / "Temp3.wav").c_str()), LLockFile::Result::Held);
    }
    // The other process ended with the scope above, so the same name is free again.
    LLockFile lock;
    EXPECT_EQ(lock.Lock(data.c_str()), LLockFile::Result::Held);
}

TEST_F(FileLocks, LockFileThatCannotBeMadeIsNotReportedAsHeld)
{
    LLockFile lock;
    // Failed is kept apart from Busy: nobody holds the lock, it just cannot be created.
    EXPECT_EQ(lock.Lock((folder / "no/such/folder/Temp1.wav").c_str()), LLockFile::Result::Failed);
    EXPECT_FALSE(lock.IsHeld());
    // A link planted at the lock file's name is not followed.
    ASSERT_EQ(symlink((folder / "elsewhere").c_str(), (folder / "x.lck").c_str()), 0);
    EXPECT_EQ(lock.Lock((folder / "x.wav").c_str()), LLockFile::Result::Failed);
    // Following the link would have created this file.
    EXPECT_FALSE(LFile::Exists((folder / "elsewhere").c_str()));
}
