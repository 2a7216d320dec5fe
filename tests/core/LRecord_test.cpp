/*
 * Tests records of named text fields, stored one file per key inside a list folder, and the number
 * conversion used with them. A record is attached by CreateNewRecord or Open, changed in memory by
 * its setters, and written when Invalidate is called or the record is destroyed. Saving merges the
 * changed fields into what the file holds at that moment, so several tests rewrite the file behind
 * an open record to play a second writer. The last tests cover float text and its independence
 * from the locale.
 */
#include "LFileStoreDataStore.h"
#include "LFileStoreListBase.h"
#include "LFloatText.h"
#include "LRecord.h"

#include "support/LTestFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class LRecordStoreTest : public ::testing::Test {
protected:
    LRecordStoreTest() : m_store(m_folder.Path().c_str()), m_list(m_store, "BPMLibrary") {}

    // EXPECT rather than ASSERT, because gtest's fatal checks return without a value and so cannot
    // be used in a function that returns a string.
    std::string FileOf(const char* key) const
    {
        char path[kMaxPathBytes];
        EXPECT_TRUE(m_list.MakeRecordPath(key, path));
        return path;
    }

    // The order of these members matters: the store is built from the folder's path and the list
    // from the store. Destruction runs in reverse, so the folder goes last.
    LTestFolder m_folder;
    LFileStoreDataStore m_store;
    LFileStoreListBase m_list;
};

// Letters, digits and a few marks stay; other bytes become a percent sign and two upper-case hex
// digits. Escaping the slash keeps a path key from reaching into subfolders, and escaping the
// percent sign keeps names unambiguous. The key is treated as bytes, so a lone E9 needs no valid
// encoding.
TEST_F(LRecordStoreTest, FileNamesEscapeTheKey)
{
    struct {
        const char* key;
        const char* name;
    } const cases[] = {
        {"Az09-_.!~", "Az09-_.!~.dat"},
        {"/Music/a b.mp3", "%2FMusic%2Fa%20b.mp3.dat"},
        {"caf\xE9", "caf%E9.dat"},
        {"50%&x=y", "50%25%26x%3Dy.dat"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileOf(c.key), m_folder / "BPMLibrary/" + c.name) << c.key;
}

TEST_F(LRecordStoreTest, LongKeysNeverShareAFile)
{
    // The two keys share their first 407 characters, more than a file name can hold, so merely
    // cutting them off would give both the same file.
    const std::string prefix = "/music/" + std::string(400, 'x');
    const std::string first = FileOf((prefix + "/one.mp3").c_str());
    const std::string second = FileOf((prefix + "/two.mp3").c_str());
    EXPECT_NE(first, second);
    EXPECT_LE(first.size(), kMaxPathChars);
    char name[kMaxPathBytes];
    LFile::_GetFileFromPath(name, first.c_str());
    // Two limits apply: the whole path must fit the path buffer, and the last component must fit
    // what the file system allows for one name.
    EXPECT_LE(std::strlen(name), size_t(NAME_MAX));

    LRecord record;
    m_list.CreateNewRecord(record, (prefix + "/one.mp3").c_str());
    record.SetString("BPM", "120");
    ASSERT_TRUE(record.Invalidate());
    m_list.CreateNewRecord(record, (prefix + "/two.mp3").c_str());
    record.SetString("BPM", "90");
    ASSERT_TRUE(record.Invalidate());
    // Reading both back after both were written shows that the second save did not replace the
    // first.
    ASSERT_TRUE(m_list.Open(record, (prefix + "/one.mp3").c_str()));
    EXPECT_EQ(record.GetInt("BPM", 0), 120);
    ASSERT_TRUE(m_list.Open(record, (prefix + "/two.mp3").c_str()));
    EXPECT_EQ(record.GetInt("BPM", 0), 90);
    record.Invalidate();
}

TEST_F(LRecordStoreTest, ValuesAreEscapedAndReadBackUnchanged)
{
    LRecord record;
    m_list.CreateNewRecord(record, "/a b/c.mp3");
    record.SetString("FILEPATH", "/a b/c&d=e%.mp3");
    record.SetInt("BPM", 128);
    ASSERT_TRUE(record.Invalidate());
    // Names and values are joined by = and &, so these characters and the percent sign are escaped
    // inside a value. Fields appear in the order they were set.
    EXPECT_EQ(ReadTestFile(FileOf("/a b/c.mp3")), "FILEPATH=%2Fa%20b%2Fc%26d%3De%25.mp3&BPM=128");
    ASSERT_TRUE(m_list.Open(record, "/a b/c.mp3"));
    char out[LRecord::kValueBytes];
    EXPECT_TRUE(record.GetString("FILEPATH", "", out));
    EXPECT_STREQ(out, "/a b/c&d=e%.mp3");
    record.Invalidate();
}

// The parser is more lenient than the writer: a plus sign is a space, hex digits may have either
// case, an escape cut short is dropped, and a field without a name is skipped. Only the first =
// separates name from value, so A=1=2 gives the value 1=2.
TEST(LRecordBody, ReadingAcceptsWhatOtherWritersProduce)
{
    struct {
        const char* body;
        const char* fields;  // name:value pairs joined by '|'
    } const cases[] = {
        {"A=a+b", "A:a b|"},
        {"A=%4a%4A", "A:JJ|"},
        {"A=%zz1", "A:1|"},  // non-hex digits count as 0: %zz is a zero byte and dropped
        {"A=x%4", "A:x|"},
        {"A&B=2", "A:|B:2|"},
        {"=1&B=2", "B:2|"},
        {"A=1&&B=2&", "A:1|B:2|"},
        {"A=1=2", "A:1=2|"},
        {"A=%00b", "A:b|"},
    };
    for (const auto& c : cases) {
        LList<LRecordField> fields;
        LFileStoreListBase::ParseBody(c.body, fields);
        std::string seen;
        for (const LRecordField* f = fields.GetFirst(); f; f = f->next)
            seen += std::string(f->name) + ":" + f->value.c_str() + "|";
        EXPECT_EQ(seen, c.fields) << c.body;
    }
    LList<LRecordField> fields;
    // A field name holds 63 characters; the 100 given here are cut, not rejected.
    LFileStoreListBase::ParseBody((std::string(100, 'n') + "=v").c_str(), fields);
    EXPECT_EQ(std::string(fields.GetFirst()->name), std::string(63, 'n'));
}

// Setting a field to the value it already has must not mark the record as modified.
TEST_F(LRecordStoreTest, UnchangedValueWritesNothing)
{
    LRecord record;
    m_list.CreateNewRecord(record, "k");
    record.SetString("BPM", "120");
    ASSERT_TRUE(record.Invalidate());
    ASSERT_TRUE(WriteTestFile(FileOf("k"), "BPM=120&MARK=1"));
    ASSERT_TRUE(m_list.Open(record, "k"));
    // Changing the file after the open makes a needless write visible: any save would replace the
    // 99.
    ASSERT_TRUE(WriteTestFile(FileOf("k"), "BPM=99"));
    record.SetString("BPM", "120");
    EXPECT_FALSE(record.IsModified());
    record.Invalidate();
    EXPECT_EQ(ReadTestFile(FileOf("k")), "BPM=99");
}

TEST_F(LRecordStoreTest, SaveMergesWithAnotherWritersChanges)
{
    LRecord record;
    m_list.CreateNewRecord(record, "track");
    record.SetString("BPM", "120");
    record.SetString("OFFSET", "0");
    ASSERT_TRUE(record.Invalidate());

    ASSERT_TRUE(m_list.Open(record, "track"));
    // Meanwhile another writer changes OFFSET and adds USER_BPM.
    ASSERT_TRUE(WriteTestFile(FileOf("track"), "BPM=120&OFFSET=512&USER_BPM=121"));
    record.SetString("BPM", "125");
    ASSERT_TRUE(record.Invalidate());
    // BPM comes from this record, which changed it. OFFSET was loaded as 0 but not changed here,
    // so the 512 on disk wins, and the unknown USER_BPM is kept.
    EXPECT_EQ(ReadTestFile(FileOf("track")), "BPM=125&OFFSET=512&USER_BPM=121");
}

// Both processes read, merge and write the same file, each adding 20 fields of its own. If one
// could write between the other's read and write, some fields would be lost.
TEST_F(LRecordStoreTest, TwoProcessesChangingOneRecordBothKeepTheirFields)
{
    constexpr int kSaves = 20;
    std::vector<pid_t> children;
    for (int process = 0; process < 2; ++process) {
        pid_t pid = fork();
        if (pid == 0) {
            bool ok = true;
            for (int i = 0; i < kSaves; ++i) {
                LRecord record;
                // Either process may be first, so each creates the record when it finds none; a
                // creation must merge with a file that has appeared since.
                if (!m_list.Open(record, "shared"))
                    m_list.CreateNewRecord(record, "shared");
                record.SetInt(("P" + std::to_string(process) + "_" + std::to_string(i)).c_str(), i);
                // The save stands on the left of && so that it still runs after an earlier one has
                // failed.
                ok = record.Invalidate() && ok;
            }
            // _exit skips destructors and exit handlers, so the child does not tear down the
            // fixture that the parent is still using.
            _exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    LRecord record;
    ASSERT_TRUE(m_list.Open(record, "shared"));
    // All 40 fields must be there. The default of -1 is outside the stored range of 0 to 19, so a
    // lost field cannot pass for a value.
    for (int process = 0; process < 2; ++process)
        for (int i = 0; i < kSaves; ++i)
            EXPECT_EQ(record.GetInt(("P" + std::to_string(process) + "_" + std::to_string(i)).c_str(), -1), i);
    record.Invalidate();
}

// A failed Open leaves a record that still accepts fields but belongs to no file. Invalidate then
// reports success, since there is nothing it had to save.
TEST_F(LRecordStoreTest, MissingRecordOpensDetachedAndEmpty)
{
    LRecord record;
    EXPECT_FALSE(m_list.Open(record, "absent"));
    EXPECT_FALSE(record.IsAttached());
    record.SetString("X", "1");
    EXPECT_TRUE(record.Invalidate());  // detached: nothing written
    EXPECT_FALSE(m_list.TestRecordExists("absent"));
}

TEST_F(LRecordStoreTest, RecordSavedByItsDestructorOutlivesItsList)
{
    {
        // Declared outside the inner block, the record outlives the list that created it and must
        // save without touching it. Only the store is still there when the destructor runs.
        LRecord record;
        {
            LFileStoreListBase list(m_store, "BPMLibrary");
            list.CreateNewRecord(record, "late");
        }
        record.SetInt("BPM", 100);
    }
    EXPECT_EQ(ReadTestFile(FileOf("late")), "BPM=100");
}

TEST(LRecordStorePrivacy, RecordsArePrivateWhoeverMadeTheListFolder)
{
    LTestFolder folder;
    // Folder and file are made readable for others on purpose, so the modes checked at the end can
    // only come from the store.
    ASSERT_EQ(mkdir((folder / "BPMLibrary").c_str(), 0755), 0);
    LFileStoreDataStore store(folder.Path().c_str());
    LFileStoreListBase list(store, "BPMLibrary");
    ASSERT_TRUE(WriteTestFile(folder / "BPMLibrary/old.dat", "BPM=90", 0644));
    {
        // Three ways to write are covered: a new record, a direct Save under a number, and the
        // rewrite of an existing file. The first and third are written by the destructors at the
        // end of this block, so the modes are read after it.
        LRecord record;
        list.CreateNewRecord(record, "/home/u/Music/track one.mp3");
        record.SetInt("BPM", 120);
        LRecord numbered;
        numbered.SetKey("");
        numbered.SetString("A", "1");
        ASSERT_TRUE(list.Save(numbered));
        LRecord old;
        ASSERT_TRUE(list.Open(old, "old"));
        old.SetInt("BPM", 91);
    }
    EXPECT_EQ(TestFileMode(folder / "BPMLibrary"), mode_t(0700));
    char path[kMaxPathBytes];
    for (const char* key : {"/home/u/Music/track one.mp3", "1", "old"}) {
        ASSERT_TRUE(list.MakeRecordPath(key, path));
        EXPECT_EQ(TestFileMode(path), mode_t(0600)) << key;
    }
}

// Number 1 is taken by a file the list did not write itself, so the search has to look at the
// folder. The chosen number is put back into the record as its key.
TEST_F(LRecordStoreTest, EmptyKeyTakesTheFirstFreeNumber)
{
    ASSERT_TRUE(WriteTestFile(FileOf("1"), "A=1"));
    LRecord record;
    record.SetKey("");
    record.SetString("A", "2");
    ASSERT_TRUE(m_list.Save(record));
    EXPECT_STREQ(record.GetKey(), "2");
    EXPECT_EQ(ReadTestFile(FileOf("2")), "A=2");
    EXPECT_EQ(ReadTestFile(FileOf("1")), "A=1");
}

TEST_F(LRecordStoreTest, ChangedKeyRenamesTheFileUnlessTheTargetExists)
{
    LRecord record;
    m_list.CreateNewRecord(record, "old");
    record.SetString("A", "1");
    ASSERT_TRUE(record.Invalidate());
    ASSERT_TRUE(m_list.Open(record, "old"));
    // Changing the key touches no file yet; the rename happens with the save.
    record.SetKey("new");
    record.SetString("A", "2");
    ASSERT_TRUE(record.Invalidate());
    EXPECT_FALSE(m_list.TestRecordExists("old"));
    EXPECT_EQ(ReadTestFile(FileOf("new")), "A=2");

    ASSERT_TRUE(WriteTestFile(FileOf("taken"), "B=1"));
    ASSERT_TRUE(m_list.Open(record, "new"));
    // When a file for the new key exists, the save still succeeds but goes to the old file, and
    // the other record stays as it was.
    record.SetKey("taken");
    record.SetString("A", "3");
    ASSERT_TRUE(record.Invalidate());
    EXPECT_EQ(ReadTestFile(FileOf("new")), "A=3");
    EXPECT_EQ(ReadTestFile(FileOf("taken")), "B=1");
}

TEST_F(LRecordStoreTest, SaveThatCannotHappenIsReported)
{
    LRecord record;
    m_list.CreateNewRecord(record, "k");
    record.SetString("A", "1");
    ASSERT_TRUE(record.Invalidate());
    // The record's file is unreadable (a folder here): nothing is written.
    ASSERT_EQ(unlink(FileOf("k").c_str()), 0);
    // A folder in place of the file makes reading fail even for root, whom permission bits would
    // not stop.
    ASSERT_EQ(mkdir(FileOf("k").c_str(), 0755), 0);
    m_list.CreateNewRecord(record, "k");
    record.SetString("A", "2");
    EXPECT_FALSE(record.Invalidate());
}

// An empty value is treated differently by type: GetInt reads it as 0, GetFloat returns the
// default. GetBool takes any nonzero number as true. GetString fills the buffer with the default
// when the field is absent, and its result tells the two cases apart.
TEST(LRecordFields, GettersFollowTheirRules)
{
    LRecord record;
    record.SetString("EMPTY", "");
    record.SetString("ZERO", "0");
    record.SetString("TWO", "2");
    record.SetFloat("F", 120);
    EXPECT_EQ(record.GetInt("EMPTY", 7), 0);
    EXPECT_EQ(record.GetFloat("EMPTY", 7.5), 7.5);
    EXPECT_EQ(record.GetInt("ABSENT", 7), 7);
    EXPECT_FALSE(record.GetBool("ZERO", true));
    EXPECT_TRUE(record.GetBool("TWO", false));
    char out[LRecord::kValueBytes];
    EXPECT_TRUE(record.GetString("F", "", out));
    EXPECT_STREQ(out, "120.000000");
    EXPECT_FALSE(record.GetString("ABSENT", "def", out));
    EXPECT_STREQ(out, "def");
}

// The minus sign may also follow the number, decimals past the sixth are cut rather than rounded,
// and a comma is skipped, so 1,5 reads as 15. Leading blanks are ignored, a later one ends the
// number, and too large a value stops at the 64-bit maximum.
TEST(LFloatText, ReadsTheDocumentedForms)
{
    struct {
        const char* text;
        double value;
    } const cases[] = {
        {"-0.5", -0.5}, {"0.5-", -0.5},     {"0.1234567", 0.123456}, {"abc", 0},
        {"1,5", 15},    {"  \t12.25", 12.25}, {"12 34", 12},          {"99999999999999999999999", 9223372036854775807.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ttofl(c.text), c.value) << c.text;
}

// The numeric category of a German locale as glibc's localedef compiles it:
// ',' for the decimal point, '.' for thousands.
const unsigned char kDecimalCommaNumeric[] = {
    0x14, 0x11, 0x03, 0x20, 0x06, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x22, 0x00, 0x00, 0x00, 0x24, 0x00,
    0x00, 0x00, 0x28, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x30, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x2e, 0x00,
    0x03, 0x03, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x2e, 0x00, 0x00, 0x00, 0x55, 0x54, 0x46, 0x2d, 0x38, 0x00};

// Stored numbers must read the same under every locale, so this test builds one with a decimal
// comma in a temporary folder, without relying on the locales installed on the machine.
TEST(LFloatText, DecimalCommaLocaleStillWritesAPoint)
{
    LTestFolder folder;
    ASSERT_EQ(mkdir((folder / "xx_XX.UTF-8").c_str(), 0755), 0);
    ASSERT_TRUE(WriteTestFile(folder / "xx_XX.UTF-8/LC_NUMERIC",
                              std::string(reinterpret_cast<const char*>(kDecimalCommaNumeric),
                                          sizeof kDecimalCommaNumeric)));
    // glibc searches this folder for locales, so it must be set before setlocale is called with
    // the new name.
    setenv("LOCPATH", folder.Path().c_str(), 1);
    // The name is copied into a string because a later setlocale call may overwrite the storage it
    // returned.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "xx_XX.UTF-8"))
        GTEST_SKIP() << "the C library does not load the compiled numeric category";
    char plain[32];
    std::snprintf(plain, sizeof plain, "%.6f", 128.25);
    char text[kFloatTextBytes];
    // Both conversions run while the comma locale is active. Their results are checked only after
    // the old locale is restored, so it does not affect how gtest formats its messages.
    ftotl(128.25, text);
    const double back = ttofl(text);
    std::setlocale(LC_NUMERIC, saved.c_str());
    unsetenv("LOCPATH");
    EXPECT_STREQ(plain, "128,250000");  // the locale is really in effect
    EXPECT_STREQ(text, "128.250000");
    EXPECT_DOUBLE_EQ(back, 128.25);
}

}  // namespace
