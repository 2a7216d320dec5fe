// How often commands ran, kept across runs in a small binary file: the table
// keeps its used slots contiguous whatever the file held, and writing never
// leaves a half-written or world-writable file.
#include "CmdCounts.h"
#include "support/KeyTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Checks that a table of command counts survives a round trip through its binary file and stays
// packed whatever that file holds. The fixture keeps one path inside a temporary folder, and SetUp
// must build it before a table can read or write. Tests either let a table write the file or lay
// down raw 32-bit words with WriteBytes, then read it into a fresh table and look at its slots.
// The damaged and random files share ExpectContiguous as their statement of the packing rule.
class CommandCounts : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(folder.path.empty());
        path = folder.path + "/VornCounts.txt";
    }
    // The words are a record count followed by pairs of command and count, in the machine's own
    // byte order. cutBytes drops bytes from the end and must not exceed the size, because the
    // subtraction is unsigned: 7 words cut by 2 leave 26 bytes, so the last count is incomplete.
    void WriteBytes(const std::vector<uint32_t>& words, size_t cutBytes = 0) const
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(words.data(), 1, words.size() * 4 - cutBytes, f);
        std::fclose(f);
    }
    // Command 0 marks an empty slot. Nothing may follow the used run, and a used command must fit
    // in 16 bits.
    static void ExpectContiguous(const CmdCounts& table)
    {
        const int used = table.UsedSlots();
        for (int i = used; i < table.Capacity(); ++i)
            EXPECT_EQ(table.Slots()[i].command, 0) << "slot " << i << " after the first empty one";
        for (int i = 0; i < used; ++i)
            EXPECT_EQ(table.Slots()[i].command & ~0xFFFF, 0);
    }
    PrivateTempFolder folder;
    std::string path;
};

TEST_F(CommandCounts, FirstRunWritesAllSixtyFourSlotsPrivately)
{
    CmdCounts table;
    EXPECT_FALSE(table.Read(path.c_str()));
    table.Count(42);
    ASSERT_TRUE(table.Write(path.c_str()));
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // A 4-byte record count and 64 slots of 8 bytes: 4 + 64 * 8 = 516. Empty slots are written
    // too, although only one command was counted.
    EXPECT_EQ(info.st_size, 516);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    CmdCounts again;
    ASSERT_TRUE(again.Read(path.c_str()));
    EXPECT_EQ(again.UsedSlots(), 1);
    EXPECT_EQ(again.Slots()[0].command, 42);
    EXPECT_EQ(again.Slots()[0].count, 1);
}

TEST_F(CommandCounts, SixtyFiveCommandsDoubleTheTableAndTheFile)
{
    CmdCounts table;
    // Ids 1 to 64 fill the first table, and 65 is the one that forces it to grow.
    for (int id = 1; id <= 65; ++id)
        table.Count(id);
    EXPECT_EQ(table.Capacity(), 128);
    EXPECT_EQ(table.Slots()[64].command, 65); // right after the old slots
    EXPECT_EQ(table.UsedSlots(), 65);
    ASSERT_TRUE(table.Write(path.c_str()));
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 4 + 128 * 8);
}

TEST_F(CommandCounts, IdsEqualInTheirLowSixteenBitsShareASlot)
{
    CmdCounts table;
    // Only the low 16 bits name the command: 0x00010005 and 0x00020005 both become 5, so one slot
    // ends with a count of 2.
    table.Count(0x00010005);
    table.Count(0x00020005);
    table.Count(0x10000); // low bits 0: not counted
    EXPECT_EQ(table.UsedSlots(), 1);
    EXPECT_EQ(table.Slots()[0].command, 5);
    EXPECT_EQ(table.Slots()[0].count, 2);
}

TEST_F(CommandCounts, AFileAnnouncingThreeHundredRecordsReadsTwoHundredFiftySix)
{
    std::vector<uint32_t> words = { 300 };
    // Record i is the pair (i, 2 * i), so slot 255 must hold command 256, and records 257 to 300
    // are dropped.
    for (uint32_t i = 1; i <= 300; ++i) {
        words.push_back(i);
        words.push_back(i * 2);
    }
    WriteBytes(words);
    CmdCounts table;
    ASSERT_TRUE(table.Read(path.c_str()));
    EXPECT_EQ(table.Capacity(), 256);
    EXPECT_EQ(table.UsedSlots(), 256);
    EXPECT_EQ(table.Slots()[255].command, 256);
}

TEST_F(CommandCounts, ShortAndHostileFilesKeepTheUsedSlotsContiguous)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> words;
        size_t cutBytes;
        int used;
    };
    // A record counts only if it is complete, and the used run ends at the first empty or
    // oversized command. In the hole case commands 9 and 10 are lost although they are valid.
    const Case cases[] = {
        { "announces more than it holds", { 100, 7, 1, 8, 2 }, 0, 2 },
        { "cut inside a record", { 3, 7, 1, 8, 2, 9, 3 }, 2, 2 },
        { "a hole before used slots", { 4, 7, 1, 0, 0, 9, 3, 10, 1 }, 0, 1 },
        { "a command above 16 bits", { 2, 7, 1, 0x12345, 3 }, 0, 1 },
        { "header only", { 5 }, 0, 0 },
        { "count zero", { 0, 7, 1 }, 0, 0 },
        { "huge count", { 0xFFFFFFFF, 7, 1 }, 0, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(c.words, c.cutBytes);
        CmdCounts table;
        table.Read(path.c_str());
        EXPECT_EQ(table.UsedSlots(), c.used);
        ExpectContiguous(table);
        table.Count(77); // lands right after the used run
        EXPECT_EQ(table.Slots()[c.used].command, 77);
    }
    // The fixed seed gives the same 200 files on each run, so a failing round can be repeated.
    std::mt19937 random(12345);
    for (int round = 0; round < 200; ++round) {
        std::vector<uint32_t> words(1 + random() % 40);
        // About a quarter of the words are zero, which makes holes. Even rounds otherwise stay
        // below 300, so plausible ids occur, while odd rounds mostly exceed 16 bits.
        for (uint32_t& w : words)
            w = random() % 4 == 0 ? 0 : static_cast<uint32_t>(random() % (round % 2 == 0 ? 300 : 0xFFFFFFFFu));
        // There is at least one word, 4 bytes, and at most 3 are cut, so the size cannot fall
        // below zero.
        WriteBytes(words, random() % 4);
        CmdCounts table;
        table.Read(path.c_str());
        ExpectContiguous(table);
        EXPECT_LE(table.Capacity(), 256);
    }
}

TEST_F(CommandCounts, AFailedOrLockedOutWriteKeepsTheOldFile)
{
    CmdCounts first;
    first.Count(1);
    ASSERT_TRUE(first.Write(path.c_str()));

    // Another instance holds the file: nothing is written.
    CmdCounts second;
    second.Count(2);
    second.Count(3);
    // flock ties a lock to the open file description, so this second open conflicts with the
    // writer even inside one process. A shared lock is enough to refuse an exclusive one.
    const int holder = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_SH), 0);
    EXPECT_FALSE(second.Write(path.c_str()));
    close(holder);

    // A folder that does not exist: no file, no temporary left behind.
    EXPECT_FALSE(second.Write((folder.path + "/missing/VornCounts.txt").c_str()));

    CmdCounts reread;
    ASSERT_TRUE(reread.Read(path.c_str()));
    EXPECT_EQ(reread.UsedSlots(), 1);
    EXPECT_EQ(reread.Slots()[0].command, 1);
    // g_dir_read_name leaves out the entries for the folder itself and its parent, so a count of 1
    // means that only the counts file remains.
    GDir* d = g_dir_open(folder.path.c_str(), 0, nullptr);
    int files = 0;
    while (g_dir_read_name(d) != nullptr)
        ++files;
    g_dir_close(d);
    EXPECT_EQ(files, 1);
}

} // namespace
