/*
 * Runs the file readers, writers and block-wise process functions on real files in a temporary
 * folder. Most tests write known bytes, pass them through one class and compare the result with
 * the source, together with positions, return values or descriptor flags. The process tests use a
 * job that records each progress report and can ask for a stop after a given number, which shows
 * where the block boundaries lie. Readers and writers without an open file are tried too and must
 * fail quietly.
 */
#include "LFileOpen.h"
#include "LOutputStreamFile.h"
#include "LProcessFile.h"
#include "LProcessInterfaceVoid.h"
#include "LReadFile.h"
#include "LReadFileBuffered.h"
#include "LWriteFile.h"
#include "support/LTestFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class FileStreams : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so each one has its own folder object.
    LTestFolder folder;
};

// A job that records its progress reports and can ask to stop after some.
struct RecordingJob : LProcessInterfaceVoid
{
    // A negative stopAfter means no stop is asked for. Otherwise the answer turns true once that
    // many reports are in, so the stop falls between blocks.
    bool IsToStop() override { return stopAfter >= 0 && int(progress.size()) >= stopAfter; }
    void SetProgress(double fraction) override { progress.push_back(fraction); }
    std::vector<double> progress;
    int stopAfter = -1;
};

std::string Pattern(size_t size)
{
    std::string data(size, '\0');
    // The product i * 7 alone repeats every 256 bytes, and a block put in the wrong place could go
    // unnoticed. The slow term i / 251 breaks this: byte 0 is 0 and byte 256 is 1.
    for (size_t i = 0; i < size; ++i)
        data[i] = char((i * 7 + i / 251) & 0xFF);
    return data;
}

} // namespace

TEST_F(FileStreams, ReadLineOnMixedLineEnds)
{
    std::string path = folder / "lines.txt";
    // "\r\n" is one line end, "\n\n" encloses an empty line, and the last line counts although no
    // line end follows it.
    ASSERT_TRUE(WriteTestFile(path, "a\r\nb\n\nc"));
    LReadFile file;
    ASSERT_TRUE(file.Open(path.c_str()));
    const char* expected[] = {"a", "b", "", "c"};
    char line[64];
    for (const char* e : expected) {
        ASSERT_TRUE(file.ReadLine(line, sizeof line));
        EXPECT_STREQ(line, e);
    }
    EXPECT_FALSE(file.ReadLine(line, sizeof line));
}

TEST_F(FileStreams, ReadLineTable)
{
    struct Case
    {
        std::string bytes;
        std::vector<std::string> lines;
    };
    // Two different line-end characters in a row form one end, two equal ones form two. So
    // "x\n\ry\r\rz\n" gives x, y, an empty line and z. A line end at the end of the file starts no
    // further line, and an empty file has no lines at all.
    const Case cases[] = {
        {"x\n\ry\r\rz\n", {"x", "y", "", "z"}},
        {"one\r", {"one"}},
        {"\n", {""}},
        {"", {}},
        {"a\n\r\n\rb", {"a", "", "b"}},
    };
    // The number is raised while the path is built, so a failure message shows one more than the
    // number in the file name.
    int index = 0;
    for (const Case& c : cases) {
        std::string path = folder / ("t" + std::to_string(index++));
        ASSERT_TRUE(WriteTestFile(path, c.bytes));
        LReadFile file;
        ASSERT_TRUE(file.Open(path.c_str()));
        char line[64];
        for (const std::string& expected : c.lines) {
            ASSERT_TRUE(file.ReadLine(line, sizeof line)) << index;
            EXPECT_EQ(line, expected) << index;
        }
        EXPECT_FALSE(file.ReadLine(line, sizeof line)) << index;
    }
}

TEST_F(FileStreams, ReadLineCutsLongLinesAndDropsTheRest)
{
    std::string path = folder / "long.txt";
    ASSERT_TRUE(WriteTestFile(path, "abcdefghij\nnext\n"));
    LReadFile file;
    ASSERT_TRUE(file.Open(path.c_str()));
    // Room for four characters and the terminating zero. The rest, "efghij", must be skipped, or
    // the second call would return it in place of "next".
    char line[5];
    ASSERT_TRUE(file.ReadLine(line, sizeof line));
    EXPECT_STREQ(line, "abcd");
    ASSERT_TRUE(file.ReadLine(line, sizeof line));
    EXPECT_STREQ(line, "next");
}

TEST_F(FileStreams, ReadLineWithoutFile)
{
    LReadFileRef none;
    // Filled beforehand so that the check below proves the buffer is emptied even when the read
    // fails.
    char line[8] = "junk";
    EXPECT_FALSE(none.ReadLine(line, sizeof line));
    EXPECT_STREQ(line, "");
}

TEST_F(FileStreams, BufferedReaderServesSmallAndLargeReadsInOrder)
{
    std::string data = Pattern(50000);
    std::string path = folder / "data.bin";
    ASSERT_TRUE(WriteTestFile(path, data));
    LReadFileBuffered reader;
    ASSERT_TRUE(reader.Open(path.c_str()));
    std::string got;
    // Small reads fill the buffer, a large one on an empty buffer goes
    // straight to the file, a large one on a partly used buffer drains it.
    const size_t sizes[] = {4, 12, 256, 8000, 300, 10000, 1, 257, 40000};
    for (size_t size : sizes) {
        std::vector<char> buffer(size);
        // The sizes add up to 58830 for a file of 50000 bytes. The first eight reads take 18830,
        // so the last one asks for 40000 and gets the remaining 31170.
        size_t n = reader.Read(buffer.data(), size);
        got.append(buffer.data(), n);
        // The position must count the bytes handed out and not those already read ahead into the
        // buffer.
        EXPECT_EQ(reader.Tell64(), int64_t(got.size()));
    }
    EXPECT_EQ(got, data);
    char byte;
    EXPECT_EQ(reader.Read(&byte, 1), 0u);
}

TEST_F(FileStreams, BufferedReaderSeeksFromTheLogicalPosition)
{
    std::string data = Pattern(20000);
    std::string path = folder / "seek.bin";
    ASSERT_TRUE(WriteTestFile(path, data));
    LReadFileBuffered reader;
    ASSERT_TRUE(reader.Open(path.c_str()));
    char head[10];
    ASSERT_EQ(reader.Read(head, sizeof head), sizeof head);
    // The offset counts from byte 10, where the caller stands, although the buffer may have moved
    // the descriptor further: 10 + 100 = 110.
    ASSERT_TRUE(reader.SeekOffset64(100));
    EXPECT_EQ(reader.Tell64(), 110);
    char byte;
    ASSERT_EQ(reader.Read(&byte, 1), 1u);
    EXPECT_EQ(byte, data[110]);
    // Reading byte 110 moved the position to 111, so going back 50 lands on 61.
    ASSERT_TRUE(reader.SeekOffset64(-50));
    EXPECT_EQ(reader.Tell64(), 61);
    ASSERT_EQ(reader.Read(&byte, 1), 1u);
    EXPECT_EQ(byte, data[61]);
    ASSERT_TRUE(reader.Seek64(19999));
    ASSERT_EQ(reader.Read(&byte, 1), 1u);
    EXPECT_EQ(byte, data[19999]);
}

TEST_F(FileStreams, BufferedReaderHasSixtyFourBitPositions)
{
    std::string path = folder / "sparse.bin";
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    // The cast comes before the shift because 5 << 30 does not fit in a 32-bit int.
    const off_t far = off_t(5) << 30; // 5 GiB, sparse
    ASSERT_EQ(pwrite(fd, "Z", 1, far), 1);
    close(fd);
    LReadFileBuffered reader;
    ASSERT_TRUE(reader.Open(path.c_str()));
    ASSERT_TRUE(reader.SeekOffset64(int64_t(far)));
    EXPECT_EQ(reader.Tell64(), int64_t(far));
    char byte = 0;
    ASSERT_EQ(reader.Read(&byte, 1), 1u);
    EXPECT_EQ(byte, 'Z');
}

TEST_F(FileStreams, WriteString)
{
    std::string path = folder / "out.txt";
    {
        // The block ends the writer's life before the file is read back.
        LWriteFile file;
        ASSERT_TRUE(file.Open(path.c_str()));
        EXPECT_TRUE(file.WriteString("Ünïcode "));
        EXPECT_TRUE(file.WriteStringUTF8("text"));
    }
    EXPECT_EQ(ReadTestFile(path), "Ünïcode text");
    EXPECT_EQ(TestFileMode(path), mode_t(0644));
    LWriteFileRef none;
    // Without a file, writing nothing succeeds, while a single character fails.
    EXPECT_TRUE(none.WriteString(""));
    EXPECT_FALSE(none.WriteString("x"));
}

TEST_F(FileStreams, OutputStreamClosesItsFile)
{
    std::string path = folder / "stream.txt";
    {
        LOutputStreamFile stream;
        ASSERT_TRUE(stream.Open(path.c_str()));
        EXPECT_TRUE(stream.WriteString("chunk"));
        EXPECT_TRUE(stream.Write("!", 1));
    }
    EXPECT_EQ(ReadTestFile(path), "chunk!");
    // Closed: the exclusive lock is gone.
    LWriteFile again;
    EXPECT_TRUE(again.Open(path.c_str()));
}

TEST_F(FileStreams, DescriptorsAreCloseOnExec)
{
    std::string path = folder / "cloexec";
    ASSERT_TRUE(WriteTestFile(path, "x"));
    int fds[] = {LOpenFileForReading(path.c_str()), LOpenFileForReadingShared(path.c_str())};
    for (int fd : fds) {
        ASSERT_GE(fd, 0);
        // Without this flag a program started through exec would inherit the open file.
        EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
        close(fd);
    }
    int fd = LOpenFileForWriting(path.c_str());
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
    close(fd);
}

TEST_F(FileStreams, ProcessFileReadMovesBlocksAndReportsProgress)
{
    std::string data = Pattern(25000);
    std::string path = folder / "job.bin";
    ASSERT_TRUE(WriteTestFile(path, data));
    LReadFile file;
    ASSERT_TRUE(file.Open(path.c_str()));
    RecordingJob job;
    std::string buffer(data.size(), '\0');
    // The data moves in blocks of 10240 bytes, with one report after each: at 10240, 20480 and the
    // final 25000.
    EXPECT_EQ(LProcessFileRead(job, file, buffer.data(), buffer.size()), kProcessDone);
    EXPECT_EQ(buffer, data);
    ASSERT_EQ(job.progress.size(), 3u);
    EXPECT_DOUBLE_EQ(job.progress[0], 10240.0 / 25000);
    EXPECT_DOUBLE_EQ(job.progress[1], 20480.0 / 25000);
    EXPECT_DOUBLE_EQ(job.progress[2], 1.0);
}

TEST_F(FileStreams, ProcessFileReadFailsOnAShortFile)
{
    std::string path = folder / "short.bin";
    ASSERT_TRUE(WriteTestFile(path, Pattern(15000)));
    LReadFile file;
    ASSERT_TRUE(file.Open(path.c_str()));
    RecordingJob job;
    std::string buffer(25000, '\0');
    // The first block is complete and reported. The second finds only 4760 bytes, so the call
    // fails without a second report.
    EXPECT_EQ(LProcessFileRead(job, file, buffer.data(), buffer.size()), kProcessFailed);
    EXPECT_EQ(job.progress.size(), 1u);

    LReadFileRef closed;
    EXPECT_EQ(LProcessFileRead(job, closed, buffer.data(), buffer.size()), kProcessFailed);
}

TEST_F(FileStreams, ProcessFileWriteStopsAtABlockBoundary)
{
    std::string data = Pattern(25000);
    std::string path = folder / "written.bin";
    LWriteFile file;
    ASSERT_TRUE(file.Open(path.c_str()));
    RecordingJob job;
    // After the second report the job asks to stop, which leaves 2 * 10240 = 20480 bytes in the
    // file.
    job.stopAfter = 2;
    EXPECT_EQ(LProcessFileWrite(job, file, data.data(), data.size()), kProcessStopped);
    // The same path is opened for writing again below, so this writer has to give up its lock
    // first.
    file.Close();
    // What was written stays written.
    EXPECT_EQ(ReadTestFile(path), data.substr(0, 20480));

    LWriteFile whole;
    ASSERT_TRUE(whole.Open(path.c_str()));
    RecordingJob second;
    EXPECT_EQ(LProcessFileWrite(second, whole, data.data(), data.size()), kProcessDone);
    EXPECT_EQ(second.progress.back(), 1.0);
    whole.Close();
    EXPECT_EQ(ReadTestFile(path), data);
}

TEST_F(FileStreams, ProcessFileWriteReportsAFullDisk)
{
    LWriteFile full;
    // This Linux device can be opened, but each write to it fails with "no space left". The
    // failure must come back from the call itself, and the failed block must not be reported as
    // progress.
    ASSERT_TRUE(full.Open("/dev/full"));
    RecordingJob job;
    std::string data = Pattern(100);
    EXPECT_EQ(LProcessFileWrite(job, full, data.data(), data.size()), kProcessFailed);
    EXPECT_TRUE(job.progress.empty());
}
