// Long strings, the HTML escaper, the command-line splitter, the string list,
// text loading with encoding detection and the small functions.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "LString.h"

using namespace std::string_literals;

namespace {

TEST(LongString, EmptyStringHasNoBuffer)
{
    LStringLongTemplate<char> s;
    EXPECT_EQ(s.GetBuffer(), nullptr);
    EXPECT_STREQ(s.c_str(), "");
    LStringLongTemplate<char> copy(s);
    EXPECT_EQ(copy.GetBuffer(), nullptr);
    // Gives the copy a buffer first, so that the next assignment shows that taking on an empty
    // string gives the buffer up instead of only shortening the text.
    copy = "x";
    copy = s;
    EXPECT_EQ(copy.GetBuffer(), nullptr);
    EXPECT_EQ(copy.GetLength(), 0u);
}

TEST(LongString, AssignmentAndAppendSizeExactly)
{
    LStringLongTemplate<char> s;
    s = "ab";
    // Capacity counts the terminator: 2 characters need 3, the 5 after the append need 6, and the
    // 10 after the self-append need 11 in the copy below.
    EXPECT_EQ(s.GetCapacity(), 3u);
    EXPECT_STREQ(s.Append("cde"), "abcde");
    EXPECT_EQ(s.GetLength(), 5u);
    EXPECT_EQ(s.GetCapacity(), 6u);
    // The source lies in the very buffer that has to grow, so its 5 characters must survive the
    // enlargement to 10.
    s.Append(s.c_str());  // appending itself
    EXPECT_STREQ(s.c_str(), "abcdeabcde");

    LStringLongTemplate<char> copy(s);
    EXPECT_NE(copy.GetBuffer(), s.GetBuffer());
    EXPECT_STREQ(copy.c_str(), "abcdeabcde");
    EXPECT_EQ(copy.GetCapacity(), 11u);

    // GrowToSize keeps the text and never lowers the capacity: the request for 4 leaves the 100 in
    // place.
    s.GrowToSize(100);
    EXPECT_STREQ(s.c_str(), "abcdeabcde");
    s.GrowToSize(4);
    EXPECT_EQ(s.GetCapacity(), 100u);
}

TEST(LongString, AssignSubString)
{
    // The count is clipped to what the source has left: 10 characters from index 2 of six give
    // four. A start at or past the end, or a count of zero, leaves no buffer at all.
    struct Row {
        std::uint32_t start, count;
        const char* expected;
        bool buffer;
    } rows[] = {
        {2, 10, "cdef", true}, {1, 2, "bc", true}, {0, 6, "abcdef", true},
        {6, 1, "", false},     {9, 1, "", false},  {2, 0, "", false},
    };
    for (const Row& row : rows) {
        // Starts with a text, so the empty rows also show that the old contents are gone.
        LStringLongTemplate<char> s("old");
        s.AssignSubString("abcdef", row.start, row.count);
        EXPECT_STREQ(s.c_str(), row.expected) << row.start << "," << row.count;
        EXPECT_EQ(s.GetBuffer() != nullptr, row.buffer);
        EXPECT_EQ(s.GetLength(), std::strlen(row.expected));
    }
}

std::string Escape(const char* text, std::uint32_t limit = 1000)
{
    // One more than the limit, which leaves room for the terminator.
    std::vector<char> buffer(limit + 1);
    LFixedLengthStringWriterTemplate<char> writer(buffer.data(), limit);
    LHTMLEncodeToWriter(writer, text);
    writer.Terminate();
    return buffer.data();
}

TEST(HTMLEscaper, TableOfTexts)
{
    // CR LF and LF CR each count as one break. A single break becomes <br>; in a longer run the
    // last two become <p> and those before them <br>, so four give <br><br><p>.
    struct Row {
        const char* text;
        const char* expected;
    } rows[] = {
        {"a\r\nb", "a<br>b"},
        {"a\n\rb", "a<br>b"},
        {"a\rb", "a<br>b"},
        {"a\n\nb", "a<p>b"},
        {"a\r\n\r\nb", "a<p>b"},
        {"a\n\n\nb", "a<br><p>b"},
        {"a\n\n\n\nb", "a<br><br><p>b"},
        {"x\n", "x<br>"},
        {"x\n\n", "x<p>"},
        {"<'&\">", "&lt;&#39;&amp;&quot;&gt;"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Escape(row.text), row.expected) << row.text;
    EXPECT_EQ(Escape(nullptr), "");
}

TEST(HTMLEscaper, CutsAtTheWriterLimitEvenInsideAnEntity)
{
    // The full result would be "ab&lt;cd"; its first four characters end in the middle of the
    // entity.
    EXPECT_EQ(Escape("ab<cd", 4), "ab&l");
    LStringLongTemplate<char> out;
    // The result has 13 characters, so this writer has to enlarge the string as it goes instead of
    // cutting at 4.
    out.GrowToSize(4);
    LStringLongTemplateWriter<char> writer(out);
    LHTMLEncodeToWriter(writer, "a & b\n\nc");
    out.SetLength(out.GetLength());
    EXPECT_STREQ(out.c_str(), "a &amp; b<p>c");
}

std::vector<std::string> Arguments(const char* command)
{
    std::vector<std::string> out;
    LCommandLineArgumentStringExpander expander(command);
    // Each argument is copied into a std::string before the next call moves the expander on. The
    // first false ends the list, even if text remains.
    while (expander.NextArgument())
        out.push_back(expander.GetArgument().c_str());
    return out;
}

TEST(CommandLineExpander, SplitsQuotesAndEscapedBlanks)
{
    using V = std::vector<std::string>;
    // A closing quote ends an argument even with no blank after it, so "c d"e gives two.
    EXPECT_EQ(Arguments("\"/Applications/My Tool/run\" a\\ b \"c d\"e"), (V{"/Applications/My Tool/run", "a b", "c d", "e"}));
    // Leading tabs are skipped, but a tab inside an unquoted argument does not split it.
    EXPECT_EQ(Arguments("  \t one\ttab  two "), (V{"one\ttab", "two"}));
    // A backslash is dropped only before a blank; before another character or at the end it stays
    // in the argument.
    EXPECT_EQ(Arguments("a\\b c\\"), (V{"a\\b", "c\\"}));
    EXPECT_EQ(Arguments("a \"\" b"), (V{"a"}));  // an empty quoted argument ends the list
    EXPECT_EQ(Arguments("\"open"), (V{"open"}));
    EXPECT_EQ(Arguments(""), V{});

    LCommandLineArgumentStringExpander expander;
    // The first word is not counted, so three words give 2 and one word gives 0, the same as no
    // text.
    EXPECT_EQ(expander.GetArgumentCount("one two three"), 2);
    EXPECT_EQ(expander.GetArgumentCount("one"), 0);
    EXPECT_EQ(expander.GetArgumentCount(""), 0);
    EXPECT_EQ(expander.GetArgumentCount(nullptr), 0);
}

TEST(StringList, GrowsByEightTimesAndStaysNullTerminated)
{
    LStringListTemplate<char> list;
    EXPECT_EQ(list.GetArray(), nullptr);
    char* first = list.Add(10);
    EXPECT_EQ(first[0], '\0');
    // One slot of eight is kept for the closing null pointer. The eighth string no longer fits in
    // 7, so the array grows to 64 slots, 63 of them usable.
    EXPECT_EQ(list.GetCapacity(), 7u);
    std::strcpy(first, "first");
    for (int i = 1; i < 8; ++i)
        list.AddString(std::to_string(i).c_str());
    EXPECT_EQ(list.GetCount(), 8u);
    EXPECT_EQ(list.GetCapacity(), 63u);
    EXPECT_EQ(list.GetArray()[8], nullptr);
    EXPECT_STREQ(list[0], "first");
    EXPECT_STREQ(list[7], "7");
}

TEST(SmallFunctions, Atoh)
{
    // Reading stops at the first character that is no hex digit, so "0x1F" ends at the x with 0.
    // Only the low 32 bits are kept: eight Fs give -1, and the leading 1 of "100000001" is shifted
    // out.
    struct Row {
        const char* text;
        int expected;
    } rows[] = {
        {"7fZ", 127}, {"", 0}, {"0x1F", 0}, {"aBc", 0xabc}, {"FFFFFFFF", -1}, {"100000001", 1}, {"g1", 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(atoh(row.text), row.expected) << row.text;
}

TEST(SmallFunctions, CaseAndUnitLength)
{
    // The last two bytes form one UTF-8 character and must pass through both calls unchanged; only
    // ASCII letters change case.
    char text[] = "MiXeD 1\xC3\xA9";
    EXPECT_STREQ(strlwr(text), "mixed 1\xC3\xA9");
    EXPECT_STREQ(strupr(text), "MIXED 1\xC3\xA9");
    // Counts units, not characters: the surrogate pair adds two, which makes 3 with the letter.
    const unsigned short units[] = {0x41, 0xD83C, 0xDFB5, 0};
    EXPECT_EQ(lstrlen(units), 3);
    randomize();
}

class TextFile : public ::testing::Test {
protected:
    std::string Write(const std::string& bytes)
    {
        // The process id keeps test processes that share the temporary folder apart, and the
        // counter separates the files of one test.
        const std::string path = ::testing::TempDir() + "vorn_text_" + std::to_string(getpid()) + "_" + std::to_string(m_count++);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a test opens it.
        std::ofstream(path, std::ios::binary) << bytes;
        m_paths.push_back(path);
        return path;
    }
    void TearDown() override
    {
        for (const std::string& path : m_paths)
            unlink(path.c_str());
    }

private:
    std::vector<std::string> m_paths;
    int m_count = 0;
};

TEST_F(TextFile, LoadTextKeepsBytesAsTheyAre)
{
    LStringLongTemplate<char> out("previous");
    // The explicit length 4 is needed because the bytes contain a zero, where a plain literal
    // would end.
    ASSERT_TRUE(LLoadText(Write(std::string("a\0b\xFF", 4)).c_str(), out));
    EXPECT_EQ(out.GetLength(), 4u);
    EXPECT_EQ(std::string(out.GetBuffer(), 4), std::string("a\0b\xFF", 4));
    EXPECT_EQ(out.GetBuffer()[4], '\0');

    // An empty file loads successfully as an empty text; only a file that cannot be opened or read
    // is a failure.
    ASSERT_TRUE(LLoadText(Write("").c_str(), out));
    EXPECT_STREQ(out.c_str(), "");
    EXPECT_FALSE(LLoadText("/nonexistent/vorn/file.txt", out));
}

TEST_F(TextFile, AReadThatFailsIsAFailureNotAnEmptyText)
{
    // A folder opens but every read of it fails, as an I/O error would.
    LStringLongTemplate<char> out("previous");
    errno = 0;
    EXPECT_FALSE(LLoadText("/", out));
    EXPECT_EQ(errno, EISDIR);
    // The failed load has also cleared the previous text.
    EXPECT_STREQ(out.c_str(), "");
    EXPECT_FALSE(LLoadTextAutoChar("/", out));
}

TEST_F(TextFile, AutoCharDetectsByteOrderMarks)
{
    // The s suffix keeps zero bytes in the rows. UTF-16 is turned into UTF-8: the little-endian
    // bytes AC 20 are the unit 0x20AC, written as E2 82 AC. Without a mark the bytes stay as they
    // are.
    struct Row {
        std::string bytes;
        std::string expected;
    } rows[] = {
        {"\xFE\xFF\x00\x41\x00\x42"s, "AB"},
        {"\xFF\xFE\x41\x00\x42\x00"s, "AB"},
        {"\xEF\xBB\xBF\x41"s, "A"},
        {"\xFF\xFE"s, ""},
        {"\xFE\xFF"s, ""},
        {"\xEF\xBB\xBF"s, ""},
        {"h\xC3\xA9llo"s, "h\xC3\xA9llo"},
        {"A"s, "A"},
        {""s, ""},
        {"\xFF\xFE\xAC\x20"s, "\xE2\x82\xAC"},                    // euro sign
        {"\xFF\xFE\x3C\xD8\xB5\xDF"s, "\xF0\x9F\x8E\xB5"},        // a pair above U+FFFF
        {"\xFE\xFF\xD8\x3C\xDF\xB5\x00\x21"s, "\xF0\x9F\x8E\xB5!"},
        {"\xFF\xFE\x41\x00\x42"s, "AB"},                          // odd length: last byte as a unit
        {"\xFF\xFE\x41\x00\x00\x00\x42\x00"s, "A"},               // ends at a zero unit
        {"\xFF\xFE\x00\xD8\x41\x00"s, "\xEF\xBF\xBD" "A"},        // a lone surrogate
    };
    for (const Row& row : rows) {
        LStringLongTemplate<char> out;
        ASSERT_TRUE(LLoadTextAutoChar(Write(row.bytes).c_str(), out));
        EXPECT_EQ(std::string(out.c_str()), row.expected);
        EXPECT_EQ(out.GetLength(), std::strlen(out.c_str()));
    }
    LStringLongTemplate<char> out;
    EXPECT_FALSE(LLoadTextAutoChar("/nonexistent/vorn/file.txt", out));
}

TEST(PlatformString, UTF8InIsUTF8Out)
{
    LPlatformString s;
    LStringLongTemplate<char> out("stale");
    s.GetString(out);
    EXPECT_STREQ(out.c_str(), "");  // nothing held

    s.SetString("caf\xC3\xA9 \xF0\x9F\x8E\xB5");
    s.GetString(out);
    EXPECT_STREQ(out.c_str(), "caf\xC3\xA9 \xF0\x9F\x8E\xB5");

    // The literal is split because the hex escape would otherwise take c and d as further digits.
    s.SetString("ab\xC0\x80" "cd");  // ill-formed: kept up to the bad sequence
    s.GetString(out);
    EXPECT_STREQ(out.c_str(), "ab");

    char buffer[5] = "####";
    s.SetString("a\xC3\xA9\xE2\x82\xAC");
    // The first two characters take 1 + 2 bytes; the three-byte euro sign does not fit in the 4
    // given and is left out whole.
    s.GetString(buffer, 4);
    EXPECT_STREQ(buffer, "a\xC3\xA9");  // cut at a whole character
    s.SetString("");
    // Holding an empty text is different from holding none, although GetString gives "" for both.
    EXPECT_TRUE(s.IsSet());
    s.GetString(out);
    EXPECT_STREQ(out.c_str(), "");
    s.Release();
    s.GetString(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "");
}

}  // namespace
