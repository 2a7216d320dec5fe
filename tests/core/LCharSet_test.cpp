// Conversions between UTF-8 and Latin-1, UTF-16 and UTF-32.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "LString.h"

namespace {

// The text in a heap block of exactly its size, so that reading past its
// terminator is caught by AddressSanitizer.
std::unique_ptr<char[]> Exact(const std::string& bytes)
{
    std::unique_ptr<char[]> text(new char[bytes.size() + 1]);
    std::memcpy(text.get(), bytes.data(), bytes.size());
    text[bytes.size()] = 0;
    return text;
}

TEST(Latin1, ConvertsWholeCharactersWithinTheRoom)
{
    char out[8];
    std::memset(out, '#', sizeof out);
    // Room counts the terminator: the two bytes of the converted character and the zero fill 3
    // exactly. With 2 nothing is written but the terminator, not half a character.
    LCopyFromISO88591(out, "\xE9", 3);
    EXPECT_STREQ(out, "\xC3\xA9");
    std::memset(out, '#', sizeof out);
    LCopyFromISO88591(out, "\xE9", 2);
    EXPECT_STREQ(out, "");
    LCopyFromISO88591(out, "\xE9");  // room strlen + 1: the character does not fit
    EXPECT_STREQ(out, "");
    LCopyFromISO88591(out, "abc");
    EXPECT_STREQ(out, "abc");
    // One byte for a, two for the accented letter and the terminator make 4, so z is dropped.
    LCopyFromISO88591(out, "a\xE9z", 4);
    EXPECT_STREQ(out, "a\xC3\xA9");

    LStringLongTemplate<char> s("old text that is longer");
    LCopyFromISO88591(s, "Caf\xE9 \xFF\xA0");
    EXPECT_STREQ(s.c_str(), "Caf\xC3\xA9 \xC3\xBF\xC2\xA0");
    // The stored length has to follow the new text, here 10 bytes, and not the longer one it
    // replaces.
    EXPECT_EQ(s.GetLength(), std::strlen(s.c_str()));

    // An encoding that iconv does not know empties the output; the text of the call before must
    // not stay.
    LCopyIconvFixedLength(out, "abc", sizeof out, "UTF-8", "NO-SUCH-ENCODING");
    EXPECT_STREQ(out, "");
}

TEST(Utf8Copy, CopiesWholeCharactersOnly)
{
    // size is the whole room in bytes with the terminator. A, a two-byte character and the
    // terminator need 4, so a size of 3 keeps A alone.
    struct Row {
        std::string in;
        std::size_t size;
        std::string expected;
    } rows[] = {
        {"\x41\xC3\xA9\x42", 3, "\x41"},
        {"\x41\xC3\xA9\x42", 4, "\x41\xC3\xA9"},
        {"\x41\xC3\xA9\x42", 5, "\x41\xC3\xA9\x42"},
        {"\x41\xC3\xA9\x42", 1, ""},
        {"\xF0\x9F\x8E\xB5z", 4, ""},
        {"\xF0\x9F\x8E\xB5z", 5, "\xF0\x9F\x8E\xB5"},
        {"A\xE2\x82", 10, "A"},       // cut inside a character by the terminator
        {"A\xF0", 10, "A"},
        {"\x80\x80", 10, "\x80\x80"},  // following bytes are not checked
    };
    for (const Row& row : rows) {
        auto in = Exact(row.in);
        std::vector<char> out(row.size + 4, '#');
        // The result is the number of bytes copied and not, as with strlcpy, the length of the
        // source: the first row gives 1, not 4.
        EXPECT_EQ(utf8strlcpy(out.data(), in.get(), row.size), row.expected.size());
        EXPECT_EQ(std::string(out.data()), row.expected);
    }
}

// size counts wchar_t units with the terminator. expected is what stands in the output even when
// result reports a failure: the characters converted before it.
struct Utf32Row {
    std::string in;
    std::size_t size;
    int result;
    std::u32string expected;
};

TEST(Utf32FromUtf8, StrictDecoding)
{
    // Overlong rows encode a value in more bytes than it needs. The smallest for three bytes is
    // U+0800, E0 A0 80, so E0 80 80 is refused.
    const Utf32Row rows[] = {
        {"\xC0\x80", 10, kUTFIllFormed, U""},
        {"\xED\xA0\x80", 10, kUTFIllFormed, U""},  // an encoded surrogate
        {"\xF0\x9F\x8E\xB5", 10, kUTFConvertedAll, U"\U0001F3B5"},
        {"\x41\x42\x43", 3, kUTFOutOfRoom, U"AB"},
        {"\x41\x42\x43", 4, kUTFConvertedAll, U"ABC"},
        {"a\xC3\xA9\xE2\x82\xAC", 10, kUTFConvertedAll, U"a\u00E9\u20AC"},
        {"\xEF\xBF\xBF\xF4\x8F\xBF\xBF", 10, kUTFConvertedAll, U"\uFFFF\U0010FFFF"},
        {"\xE0\x80\x80", 10, kUTFIllFormed, U""},          // overlong
        {"\xE0\xA0\x80", 10, kUTFConvertedAll, U"\u0800"},
        {"\xF0\x8F\xBF\xBF", 10, kUTFIllFormed, U""},      // overlong
        {"\xF4\x90\x80\x80", 10, kUTFIllFormed, U""},      // above U+10FFFF
        {"\xF5\x80\x80\x80", 10, kUTFIllFormed, U""},
        {"\xF8\x88\x80\x80\x80", 10, kUTFIllFormed, U""},  // five bytes
        {"a\x80", 10, kUTFIllFormed, U"a"},                 // stray following byte
        {"a\xC3", 10, kUTFIllFormed, U"a"},                 // truncated at the end
        {"a\xE2\x82", 10, kUTFIllFormed, U"a"},
        {"a\xC3z", 10, kUTFIllFormed, U"a"},
        {"", 1, kUTFConvertedAll, U""},
        {"a", 1, kUTFOutOfRoom, U""},
        {"\xC3\xA9", 2, kUTFOutOfRoom, U""},
    };
    for (const Utf32Row& row : rows) {
        auto in = Exact(row.in);
        std::vector<wchar_t> out(row.size, L'#');
        EXPECT_EQ(LCopyUTF32FromUTF8Native(out.data(), in.get(), row.size), row.result) << row.in;
        std::u32string got;
        // The loop relies on a terminator in the output after ill-formed input and lack of room
        // too.
        for (std::size_t i = 0; out[i]; ++i)
            got += static_cast<char32_t>(out[i]);
        EXPECT_EQ(got, row.expected) << row.in;
    }
}

std::u16string ToUtf16(const std::string& utf8, std::size_t size)
{
    auto in = Exact(utf8);
    // Filled with a non-zero unit, so that a forgotten terminator is not mistaken for the end of
    // the text.
    std::vector<unsigned short> out(size, 0xAAAA);
    LCopyUnicodeFromUTF8(out.data(), in.get(), size);
    std::u16string got;
    for (std::size_t i = 0; out[i]; ++i)
        got += static_cast<char16_t>(out[i]);
    return got;
}

TEST(Utf16FromUtf8, FormsSurrogatePairs)
{
    // U+1F3B5 less 0x10000 is 0xF3B5. Its upper ten bits, 0x3C, added to 0xD800 give D83C, and its
    // lower ten, 0x3B5, added to 0xDC00 give DFB5.
    EXPECT_EQ(ToUtf16("\xF0\x9F\x8E\xB5", 10), u"\xD83C\xDFB5");
    EXPECT_EQ(ToUtf16("A\xE2\x82\xAC", 10), u"A\u20AC");
    EXPECT_EQ(ToUtf16("ABC", 3), u"AB");
    EXPECT_EQ(ToUtf16("ab\xFF" "cd", 10), u"ab");  // ill-formed ends the text
    EXPECT_EQ(ToUtf16("x\xF0\x9F\x8E\xB5y", 7), u"x\xD83C\xDFB5y");
    // The text ends before the pair: neither half of it nor the y behind it is written.
    EXPECT_EQ(ToUtf16("x\xF0\x9F\x8E\xB5y", 5), u"x");
    EXPECT_EQ(ToUtf16("", 1), u"");
}

std::string ToUtf8(const std::u16string& units, std::size_t size)
{
    std::vector<unsigned short> in(units.begin(), units.end());
    in.push_back(0);
    // The four bytes beyond size take a small overrun, which the length check below then reports.
    std::vector<char> out(size + 4, '#');
    LCopyUTF8FromUnicode(out.data(), in.data(), size);
    EXPECT_LE(std::strlen(out.data()), size - 1);
    return out.data();
}

TEST(Utf8FromUtf16, CombinesSurrogatePairs)
{
    // An unpaired surrogate becomes U+FFFD, EF BF BD, and the text goes on after it, whereas
    // ill-formed UTF-8 ends the text in the other direction. size counts bytes, so a pair needs 4
    // and the terminator.
    struct Row {
        std::u16string in;
        std::size_t size;
        std::string expected;
    } rows[] = {
        {u"\u20AC", 10, "\xE2\x82\xAC"},
        {u"\xD83C\xDFB5", 10, "\xF0\x9F\x8E\xB5"},
        {u"\u0041\u00E9\u07FF\u0800", 20, "A\xC3\xA9\xDF\xBF\xE0\xA0\x80"},
        {u"\xD83C", 10, "\xEF\xBF\xBD"},        // lone high surrogate
        {u"\xDFB5" "A", 10, "\xEF\xBF\xBD" "A"},  // lone low surrogate
        {u"\xD83C" "A", 10, "\xEF\xBF\xBD" "A"},
        {u"A\u20AC", 4, "A"},                    // the euro sign needs 3 more bytes
        {u"A\u20AC", 5, "A\xE2\x82\xAC"},
        {u"\xD83C\xDFB5", 4, ""},
        {u"\xD83C\xDFB5", 5, "\xF0\x9F\x8E\xB5"},
        {u"abc", 1, ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ToUtf8(row.in, row.size), row.expected);
}

TEST(Utf8FromUtf16, LongStringFormAndRoundTrip)
{
    const std::string text = "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5 \xF4\x8F\xBF\xBF end";
    // UTF-16 never takes more units than UTF-8 takes bytes, so the byte count and one for the
    // terminator are enough.
    std::vector<unsigned short> units(text.size() + 1);
    LCopyUnicodeFromUTF8(units.data(), text.c_str(), units.size());
    LStringLongTemplate<char> out("stale");
    LCopyFromUnicode(out, units.data());
    EXPECT_EQ(std::string(out.c_str()), text);
    EXPECT_EQ(out.GetLength(), std::strlen(out.c_str()));

    const unsigned short empty[] = {0};
    LCopyFromUnicode(out, empty);
    EXPECT_STREQ(out.c_str(), "");
    EXPECT_EQ(out.GetLength(), 0u);
}

}  // namespace
