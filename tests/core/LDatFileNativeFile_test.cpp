/*
 * Runs LDatFileNativeFile, an ini-style text store, and its registry against real files in a
 * temporary folder. A test builds a file object on a path, fills it with SetString, Load or
 * LoadFromBuffer, then checks ToText or the bytes that Save left on disk. The expected output uses
 * CRLF line ends and closes a section with a blank line, whatever the input looked like. Work that
 * lowers a process limit or has to end the program runs in a child process, and the parent then
 * inspects the folder.
 */
#include "LDatFileNativeFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class LDatFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X characters in place, so the pattern has to be a writable
        // string; afterwards it holds the real folder name.
        std::string pattern = ::testing::TempDir() + "vorn-dat-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override
    {
        // Deleting the entries needs write and search permission on the folder itself, so the
        // owner's rights are put back first.
        chmod(folder.c_str(), 0700);
        fs::remove_all(folder);
    }

    std::string PathOf(const char* name) const { return (fs::path(folder) / name).string(); }

    static std::string ReadBytes(const std::string& path)
    {
        // Binary mode keeps the CRLF pairs as they are. A file that cannot be opened reads as an
        // empty string, not as an error.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void WriteBytes(const std::string& path, const std::string& bytes)
    {
        // The unnamed stream is destroyed at the end of this statement, so the bytes are flushed
        // and the file is closed before a test goes on to use the path.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // The iteration order is unspecified, so a comparison with a fixed list only holds for a
    // folder with a single entry, as in the tests that look for leftover temporary files.
    std::vector<std::string> FolderEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        return names;
    }

    std::string folder;
};

TEST_F(LDatFileTest, WritesTheClassicIniForm)
{
    struct Entry {
        const char* section;
        const char* name;
        const char* value;
    };
    struct Case {
        const char* title;
        std::vector<Entry> entries;
        const char* expected;
    };
    // Sections keep the order of their first use, and a later entry joins its existing section: B,
    // A, B, A comes out as one B block followed by one A block. Only the first '=' separates name
    // from value, so "a=b c" can be stored unescaped.
    const Case cases[] = {
        {"no sections", {}, ""},
        {"one entry", {{"Deck", "Pitch", "8"}}, "[Deck]\r\nPitch=8\r\n\r\n"},
        {"sections in order",
         {{"B", "x", "1"}, {"A", "y", "2"}, {"B", "a", "3"}, {"A", "empty", ""}},
         "[B]\r\nx=1\r\na=3\r\n\r\n[A]\r\ny=2\r\nempty=\r\n\r\n"},
        {"a value with '=' and blanks inside", {{"S", "path", "a=b c"}}, "[S]\r\npath=a=b c\r\n\r\n"},
    };
    // The cases share one path and never call Load, so each Save has to replace the text of the
    // case before it completely.
    for (const Case& c : cases) {
        std::string path = PathOf("out.dat");
        LDatFileNativeFile file(path);
        for (const Entry& e : c.entries)
            ASSERT_TRUE(file.SetString(e.section, e.name, e.value)) << c.title;
        ASSERT_TRUE(file.Save()) << c.title << ": " << file.GetLastError();
        EXPECT_EQ(ReadBytes(path), c.expected) << c.title;
        EXPECT_FALSE(file.IsChanged()) << c.title;
    }
}

TEST_F(LDatFileTest, ASectionWithoutEntriesKeepsItsHeaderAndBlankLine)
{
    std::string path = PathOf("empty-section.dat");
    LDatFileNativeFile file(path);
    ASSERT_TRUE(file.SetString("Lone", "x", "1"));
    ASSERT_TRUE(file.DeleteEntry("Lone", "x"));
    ASSERT_TRUE(file.Save());
    EXPECT_EQ(ReadBytes(path), "[Lone]\r\n\r\n");
}

TEST_F(LDatFileTest, ReadsBackWhatItWrote)
{
    std::string path = PathOf("round.dat");
    LDatFileNativeFile written(path);
    ASSERT_TRUE(written.SetString("Recorder", "Folder", "/home/dj/Music/Recordings"));
    ASSERT_TRUE(written.SetString("Recorder", "Format", "mp3"));
    ASSERT_TRUE(written.SetString("Deck A", "Volume", "-3"));
    ASSERT_TRUE(written.Save());

    // A second object knows only what reached the disk, so these lookups cannot be answered from
    // the memory of the first one.
    LDatFileNativeFile read(path);
    ASSERT_TRUE(read.Load()) << read.GetLastError();
    EXPECT_STREQ(read.GetString("Recorder", "Folder", nullptr), "/home/dj/Music/Recordings");
    EXPECT_STREQ(read.GetString("recorder", "FORMAT", nullptr), "mp3"); // ini names ignore case
    EXPECT_STREQ(read.GetString("Deck A", "Volume", nullptr), "-3");
    EXPECT_STREQ(read.GetString("Deck B", "Volume", "none"), "none");
    EXPECT_EQ(read.ToText(), ReadBytes(path));
}

TEST_F(LDatFileTest, ReadsHandEditedFiles)
{
    LDatFileNativeFile file(PathOf("x.dat"));
    // The input mixes LF, CRLF and a lone CR as line ends, starts with a UTF-8 byte order mark and
    // ends without a line break. Blanks around headers, names and values are dropped, while those
    // inside a value stay. On output the mark comes first, and the comment ahead of the first
    // section gets a blank line after it, like a section.
    const std::string text = "\xEF\xBB\xBF; settings\n"
                             "[ Main ]\n"
                             "  name = value with blanks  \r\n"
                             "\n"
                             "\t[Other]\rkey=1\r\n"
                             "# trailing comment";
    EXPECT_TRUE(file.LoadFromBuffer(text.data(), text.size())) << file.GetLastError();
    EXPECT_STREQ(file.GetString("Main", "name", nullptr), "value with blanks");
    EXPECT_STREQ(file.GetString("Other", "key", nullptr), "1");
    // Comments stay where they were, as they stood.
    EXPECT_EQ(file.ToText(), "\xEF\xBB\xBF; settings\r\n\r\n[Main]\r\nname=value with blanks\r\n\r\n"
                             "[Other]\r\nkey=1\r\n# trailing comment\r\n\r\n");
}

TEST_F(LDatFileTest, MalformedLinesAreReportedAndKept)
{
    struct Case {
        // One case has a NUL byte inside its text, which a plain C string could not carry past
        // that point.
        std::string text;
        const char* error;
        const char* section; // an entry that must still be readable, or null
        const char* name;
        const char* value;
    };
    const Case cases[] = {
        {"[A]\na=1\n[B\nb=2\n[C]\nc=3\n", "Ln 3: a section name needs a closing ']'", "C", "c", "3"},
        {"[A] junk\na=1\n[C]\nc=3\n", "Ln 1: text after the closing ']'", "C", "c", "3"},
        {"[A]\nno equals sign\na=1\n", "Ln 2: a line needs the form name=value", "A", "a", "1"},
        {"[A]\n=orphan\na=1\n", "Ln 2: an entry needs a name before '='", "A", "a", "1"},
        {"stray=1\n[A]\na=1\n", "Ln 1: an entry before the first section", "A", "a", "1"},
        {std::string("[A]\na=1\nb=x\0y\n", 15), "Ln 3: a NUL byte in the line", "A", "a", "1"},
        {"[A]\r\na=1\r\n[\r\n", "Ln 3: a section name needs a closing ']'", "A", "a", "1"},
    };
    for (const Case& c : cases) {
        LDatFileNativeFile file(PathOf("bad.dat"));
        EXPECT_FALSE(file.LoadFromBuffer(c.text.data(), c.text.size()));
        EXPECT_EQ(file.GetLastError(), c.error);
        EXPECT_STREQ(file.GetString(c.section, c.name, nullptr), c.value) << c.error;
        // Every line that was there is written back.
        std::string out = file.ToText();
        std::size_t start = 0;
        // Splits at either CR or LF. For "[A]\r\na=1" the first piece ends at index 3, the next is
        // empty between CR and LF, and the one after starts at index 5; the blank check below
        // skips the empty piece.
        while (start < c.text.size()) {
            std::size_t end = c.text.find_first_of("\r\n", start);
            if (end == std::string::npos)
                end = c.text.size();
            std::string line = c.text.substr(start, end - start);
            if (line.find_first_not_of(" \t") != std::string::npos) {
                EXPECT_NE(out.find(line), std::string::npos) << c.error << ": lost \"" << line << "\"";
            }
            start = end + 1;
        }
    }
}

TEST_F(LDatFileTest, EntriesUnderABrokenHeaderBelongToNoSection)
{
    LDatFileNativeFile file(PathOf("x.dat"));
    const std::string text = "[A]\na=1\n[B\nb=2\n";
    EXPECT_FALSE(file.LoadFromBuffer(text.data(), text.size()));
    // The b=2 line must not fall back to A, the last good section, nor can it be found under B,
    // because the broken header opened no section.
    EXPECT_EQ(file.GetString("A", "b", nullptr), nullptr);
    EXPECT_EQ(file.GetString("B", "b", nullptr), nullptr);
    // A new entry of A is written inside A, not after the broken header.
    ASSERT_TRUE(file.SetString("A", "n", "2"));
    // The broken header and the line under it form a block of their own, written back unrepaired
    // after the blank line that closes A.
    EXPECT_EQ(file.ToText(), "[A]\r\na=1\r\nn=2\r\n\r\n[B\r\nb=2\r\n\r\n");
}

TEST_F(LDatFileTest, RefusesTextThatWouldNotReadBack)
{
    struct Case {
        const char* section;
        const char* name;
        const char* value;
    };
    // Each text would come back as something else: a line break could start a new section, "a=b"
    // with value v would be read as name a and value b=v, a leading '[', ';' or '#' would turn the
    // entry into a header or comment, and outer blanks are trimmed on reading.
    const Case refused[] = {
        {"S", "n", "line\r\n[Injected]"}, {"S", "n", "a\nb"},  {"S\n", "n", "v"},   {"S]", "n", "v"},
        {"S", "a=b", "v"},                {"S", "", "v"},      {"S", "[n", "v"},    {"S", ";n", "v"},
        {"S", "#n", "v"},                 {"S", " n", "v"},    {"S", "n", "v "},    {" S", "n", "v"},
        {nullptr, "n", "v"},              {"S", nullptr, "v"}, {"S", "n", nullptr},
    };
    LDatFileNativeFile file(PathOf("x.dat"));
    for (const Case& c : refused)
        EXPECT_FALSE(file.SetString(c.section, c.name, c.value)) << (c.name ? c.name : "(null)");
    // A refused call must leave no trace, not even an empty section S, or a later save would write
    // it.
    EXPECT_FALSE(file.IsChanged());
    EXPECT_EQ(file.ToText(), "");
}

TEST_F(LDatFileTest, SettingTheSameValueIsNoChange)
{
    LDatFileNativeFile file(PathOf("x.dat"));
    ASSERT_TRUE(file.SetString("S", "n", "v"));
    ASSERT_TRUE(file.Save());
    // Names match without regard to case, so this finds the entry stored as S and n; with an equal
    // value, the flag that Save cleared stays clear.
    ASSERT_TRUE(file.SetString("s", "N", "v"));
    EXPECT_FALSE(file.IsChanged());
    ASSERT_TRUE(file.SetString("S", "n", "w"));
    EXPECT_TRUE(file.IsChanged());
}

TEST_F(LDatFileTest, AMissingFileReadsAsEmpty)
{
    LDatFileNativeFile file(PathOf("missing.dat"));
    // Absence counts as an empty file rather than a failure, which lets a first save create it.
    EXPECT_TRUE(file.Load());
    EXPECT_TRUE(file.GetSections().empty());
    EXPECT_EQ(file.GetLastError(), "");
}

TEST_F(LDatFileTest, AFileTooLargeToReadIsNeverOverwritten)
{
    std::string path = PathOf("huge.dat");
    int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, LDatFileNativeFile::kMaxFileBytes + 1), 0); // sparse
    close(fd);

    LDatFileNativeFile file(path);
    EXPECT_FALSE(file.Load());
    EXPECT_NE(file.GetLastError().find("larger than 16 MiB"), std::string::npos) << file.GetLastError();
    // Editing in memory still works after the failed Load, but Save has to refuse, since it would
    // replace contents that were never read. The edit stays pending.
    ASSERT_TRUE(file.SetString("S", "n", "v"));
    EXPECT_FALSE(file.Save());
    EXPECT_TRUE(file.IsChanged());
    EXPECT_EQ(fs::file_size(path), LDatFileNativeFile::kMaxFileBytes + 1);
}

// Changes a file whose writes then fail: true when Save reports it and keeps
// the change pending.
bool SaveWithTinyFileSizeLimit(const std::string& path)
{
    // The limit is 8 bytes, while the new text "[Old]\r\nx=2\r\n\r\n" needs 14. Reading is not
    // limited, so Load still works. A lowered hard limit cannot be raised again without
    // privileges, so this must run in a process that is about to end.
    rlimit limit{8, 8};
    // By default this signal kills the process; when it is ignored, the write fails with an error
    // that Save can report.
    signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &limit);
    LDatFileNativeFile file(path);
    return file.Load() && file.SetString("Old", "x", "2") && !file.Save() && file.IsChanged() &&
           file.GetLastError().find("Cannot write") != std::string::npos;
}

TEST_F(LDatFileTest, AFailedWriteKeepsTheOldFileAndTheChangedFlag)
{
    std::string path = PathOf("keep.dat");
    const std::string old = "[Old]\r\nx=1\r\n\r\n";
    WriteBytes(path, old);
    // In a child whose file size limit makes the write fail (root included).
    EXPECT_EXIT(std::exit(SaveWithTinyFileSizeLimit(path) ? 0 : 1),
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"keep.dat"}); // the temporary file is gone
}

TEST_F(LDatFileTest, SavingIntoAMissingFolderFails)
{
    // Neither "no" nor "no/such" exists, and Save does not create parent folders.
    LDatFileNativeFile file(PathOf("no/such/folder.dat"));
    ASSERT_TRUE(file.SetString("S", "n", "v"));
    EXPECT_FALSE(file.Save());
    EXPECT_NE(file.GetLastError().find("Cannot write"), std::string::npos) << file.GetLastError();
    EXPECT_TRUE(file.IsChanged());
}

TEST_F(LDatFileTest, SaveReplacesTheFileWholeAndKeepsItsPermissions)
{
    std::string path = PathOf("mode.dat");
    // The new text is 12 bytes, so writing over the old file without shortening it would leave a
    // tail of x characters.
    WriteBytes(path, std::string(5000, 'x')); // longer than what replaces it
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    LDatFileNativeFile file(path);
    ASSERT_TRUE(file.SetString("S", "n", "v"));
    ASSERT_TRUE(file.Save()) << file.GetLastError();
    EXPECT_EQ(ReadBytes(path), "[S]\r\nn=v\r\n\r\n");
    struct stat st{};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask strips the file type bits and leaves the permission bits alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"mode.dat"}); // no temporary file left
}

TEST_F(LDatFileTest, NoticesChangesMadeByOthers)
{
    std::string path = PathOf("watched.dat");
    LDatFileNativeFile file(path);
    ASSERT_TRUE(file.SetString("S", "n", "v"));
    ASSERT_TRUE(file.Save());
    EXPECT_FALSE(file.IsChangedOnDisk());
    // This text has 16 bytes against the 12 that were saved, so the change shows in the size as
    // well as in the modification time.
    WriteBytes(path, "[S]\r\nn=other\r\n\r\n");
    EXPECT_TRUE(file.IsChangedOnDisk());
}

TEST_F(LDatFileTest, SaveWaitsForAnotherWritersLock)
{
    std::string path = PathOf("locked.dat");
    WriteBytes(path, "");
    // A flock lock belongs to the open file description, so this descriptor conflicts with another
    // open of the same file even within one process.
    int holder = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    // Closing the only descriptor drops the lock, which frees Save after about 150 ms.
    std::thread release([holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        close(holder);
    });
    LDatFileNativeFile file(path);
    ASSERT_TRUE(file.SetString("S", "n", "v"));
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(file.Save());
    auto waited = std::chrono::steady_clock::now() - start;
    release.join();
    // The clock starts after the thread does, so the lower bound leaves some slack. The upper
    // bound stays below the time at which Save gives up waiting, which shows that it got the lock.
    EXPECT_GE(waited, std::chrono::milliseconds(100));
    EXPECT_LT(waited, std::chrono::milliseconds(900));
    EXPECT_EQ(ReadBytes(path), "[S]\r\nn=v\r\n\r\n");
}

TEST_F(LDatFileTest, SaveGoesOnWhenTheLockIsNeverReleased)
{
    std::string path = PathOf("stuck.dat");
    WriteBytes(path, "");
    int holder = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    LDatFileNativeFile file(path);
    ASSERT_TRUE(file.SetString("S", "n", "v"));
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(file.Save());
    // Save waits about a second for the lock and then writes without it; the holder is closed only
    // after this check.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(950));
    close(holder);
    EXPECT_EQ(ReadBytes(path), "[S]\r\nn=v\r\n\r\n");
}

TEST_F(LDatFileTest, RegistryGivesOneObjectPerPath)
{
    std::string path = PathOf("reg.dat");
    WriteBytes(path, "[S]\r\nn=v\r\n\r\n");
    LDatFileNativeSystem registry;
    LDatFileNativeFile* first = registry.Open(path.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(registry.Open(path.c_str()), first);
    // Nobody called Load here, so Open must have read the file itself.
    EXPECT_STREQ(first->GetString("S", "n", nullptr), "v");
    EXPECT_EQ(registry.Open(""), nullptr);

    ASSERT_TRUE(first->SetString("S", "n", "changed"));
    registry.SaveAndRemoveAll();
    EXPECT_EQ(ReadBytes(path), "[S]\r\nn=changed\r\n\r\n");
}

TEST_F(LDatFileTest, ChangedFilesAreWrittenAtProgramExit)
{
    std::string changedPath = PathOf("changed.dat");
    std::string untouchedPath = PathOf("untouched.dat");
    // LF line ends and blanks around '=' differ from what ToText produces, so any rewrite of this
    // unchanged file would show in the bytes.
    WriteBytes(untouchedPath, "; hand-written\n[S]\nn = v\n");
    EXPECT_EXIT(
        {
            gDatFileNativeSystem.Open(changedPath.c_str())->SetString("Exit", "written", "1");
            gDatFileNativeSystem.Open(untouchedPath.c_str());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // The child never calls Save; the text gets here through the cleanup that std::exit runs for
    // global objects.
    EXPECT_EQ(ReadBytes(changedPath), "[Exit]\r\nwritten=1\r\n\r\n");
    EXPECT_EQ(ReadBytes(untouchedPath), "; hand-written\n[S]\nn = v\n");
}

} // namespace
