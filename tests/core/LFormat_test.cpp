// The printf-style formatter and the strings it fills.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "LString.h"

namespace {

// Formats into a long string (unbounded) and returns its text.
template <class... A>
std::string Format(const char* format, const A&... arguments)
{
    LStringLongTemplate<char> out;
    const int length = out.sprintf(format, arguments...);
    // The returned length must agree with the terminated text, so each use of this helper also
    // checks the count.
    EXPECT_EQ(length, static_cast<int>(std::strlen(out.c_str())));
    return out.c_str();
}

TEST(Formatter, TableOfConversions)
{
    // A typed null: passed to %s it is a missing string and prints nothing, which a bare nullptr
    // of another type would not test.
    const char* none = nullptr;
    // Width and precision do not apply to strings, so "[%5s]" gives "[ab]" and "[%.1s]" keeps all
    // of "abc". For numbers they work as in printf: "%+3d" with 0 gives " +0".
    struct Row {
        std::string got;
        const char* expected;
    } rows[] = {
        {Format("a%sb", none), "ab"},
        {Format("100%%"), "100%"},
        {Format("%5%"), "%"},
        {Format("[%5s]", "ab"), "[ab]"},
        {Format("[%.1s]", "abc"), "[abc]"},
        {Format("%5d", 42), "   42"},
        {Format("%05d", 42), "00042"},
        {Format("%.2d:%.2d", 5, 7), "05:07"},
        {Format("%x %04X %08x", 255, 0xab, 0x1234), "ff 00AB 00001234"},
        {Format("%3.2f", 3.14159), "3.14"},
        {Format("%c%c", 'A', 'B'), "AB"},
        {Format("%i", -17), "-17"},
        {Format("%5.2fHz, %5.2f%% (%+3ddB)", 440.0, 100.0, 0), "440.00Hz, 100.00% ( +0dB)"},
        {Format("%.6lf", 1.0), "1.000000"},
        {Format("%lf", 240.0), "240.000000"},
        {Format("%-5d|", 42), "42   |"},
        {Format("Deck %c%s", 'A' + 1, " has failed to start."), "Deck B has failed to start."},
        {Format("%s%zu", "cue", std::size_t{3}), "cue3"},
        {Format("Loaded %lu//%lu Playlist Track Locations...", 3ul, 10ul), "Loaded 3//10 Playlist Track Locations..."},
        {Format("%E", 1.5), "1.500000E+00"},
        {Format("%G", 0.5), "0.5"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.got, row.expected);
}

TEST(Formatter, ArgumentsAreReadWithTheirOwnWidth)
{
    // A 64-bit value followed by a string: read as 32 bits, the string would
    // come from the value's upper half.
    EXPECT_EQ(Format("%ld %s", LONG_MAX, "next"), "9223372036854775807 next");
    // %d would name a 32-bit int, but the argument's type sets the width, so 2 to the power 40 is
    // printed in full.
    EXPECT_EQ(Format("%d %s", std::int64_t{1} << 40, "next"), "1099511627776 next");
    EXPECT_EQ(Format("%zu", SIZE_MAX), "18446744073709551615");
    EXPECT_EQ(Format("%llu", ULLONG_MAX), "18446744073709551615");
    EXPECT_EQ(Format("%lx", -1L), "ffffffffffffffff");
    // Narrower signed values wrap at int width, as printf shows them.
    EXPECT_EQ(Format("%u", -1), "4294967295");
    // The value is widened to int before it is shown in hex, which gives eight digits and not
    // "ff".
    EXPECT_EQ(Format("%x", static_cast<signed char>(-1)), "ffffffff");
    EXPECT_EQ(Format("%d", static_cast<unsigned short>(65535)), "65535");
    // A length modifier names nothing: the argument's type decides.
    EXPECT_EQ(Format("%hd %lld", 70000, 5), "70000 5");

    int object = 0;
    char expected[64];
    // The text of a pointer is up to the C library, so the expected string comes from there.
    std::snprintf(expected, sizeof expected, "%p", static_cast<void*>(&object));
    EXPECT_EQ(Format("%p", &object), expected);
}

TEST(Formatter, MismatchedArgumentsAreConvertedNotReinterpreted)
{
    // The number is printed as text and not followed as an address.
    EXPECT_EQ(Format("%s", 42), "42");
    EXPECT_EQ(Format("%d", 2.75), "2");
    EXPECT_EQ(Format("%.1f", 3), "3.0");
    // A string has no single character to offer, so %c prints nothing.
    EXPECT_EQ(Format("[%c]", "text"), "[]");
    enum class Colour { Red = 2 };
    EXPECT_EQ(Format("%d", Colour::Red), "2");
    std::string text = "std";
    LStringLongTemplate<char> longText("long");
    LStringShortTemplate<char> shortText("short");
    EXPECT_EQ(Format("%s %s %s", text, longText, shortText), "std long short");
}

TEST(Formatter, MalformedFormatsStayInsideTheirBuffers)
{
    // A format that ends inside a conversion loses the unfinished part, with or without a width.
    EXPECT_EQ(Format("abc%"), "abc");
    EXPECT_EQ(Format("abc%5"), "abc");
    EXPECT_EQ(Format("%d%s|"), "|");  // arguments missing
    EXPECT_EQ(Format("%d", 1, 2, 3), "1");
    // Unknown conversions are copied as they stand, even with an argument at hand.
    EXPECT_EQ(Format("%y%5k", 1), "%y%5k");
    // Standard printf would take "% d" as a conversion with the space flag. Here a percent sign in
    // running text survives.
    EXPECT_EQ(Format("100% done", 1), "100% done");
    int written = 7;
    EXPECT_EQ(Format("a%nb", &written), "ab");
    EXPECT_EQ(written, 7);  // %n never writes through its argument

    // One conversion yields at most 259 characters.
    EXPECT_EQ(Format("%300d", 1).size(), 259u);
    EXPECT_EQ(Format("%.400f", 1.0).size(), 259u);
    // The width is too large even for a 64-bit integer. It is capped at 259, and the bar after it
    // still appears, which makes 260.
    EXPECT_EQ(Format("%99999999999999999999d|", 1).size(), 260u);
    // Here the conversion itself is 2002 characters long, so copying it whole would overrun a
    // small buffer.
    EXPECT_EQ(Format(std::string(2000, '5').insert(0, "%").append("d").c_str(), 1).size(), 259u);

    LStringLongTemplate<char> out;
    EXPECT_EQ(out.sprintf(nullptr), 0);
    EXPECT_STREQ(out.c_str(), "");
    // With no buffer and no room, even a terminator would have nowhere to go.
    LFixedLengthStringWriterTemplate<char> writer(nullptr, 0);
    EXPECT_EQ(tplprintf(writer, nullptr, LFormatArgs{}), 0);
}

TEST(Formatter, ShortStringKeepsFirst259Characters)
{
    const std::string text(300, 'x');
    LStringShortTemplate<char> s;
    // Spoils the last byte, so that the zero found there later must have been written by sprintf.
    s.GetBuffer()[259] = 'y';
    // The result is the stored length, where snprintf would return the 300 characters it wanted to
    // write.
    EXPECT_EQ(s.sprintf("%s", text.c_str()), 259);
    EXPECT_EQ(s.GetLength(), 259u);
    EXPECT_EQ(s.GetBuffer()[259], '\0');
    EXPECT_EQ(sprintf(s, "%d-%s", 12, "ab"), 5);
    EXPECT_STREQ(s, "12-ab");

    // The wrapper type marks the text as a format; a plain string, as for copied below, is taken
    // literally.
    LStringShortTemplate<char> made(LStringPrintFormatTemplate<char>("Temp%d.wav"), 3);
    EXPECT_STREQ(made, "Temp3.wav");
    LStringShortTemplate<char> copied(text.c_str());
    EXPECT_EQ(copied.GetLength(), 259u);
}

TEST(Formatter, FixedWriterAppendsAcrossCallsAndDropsPastItsLimit)
{
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    // The limit of 6 leaves two bytes of the buffer to show any write past it.
    LFixedLengthStringWriterTemplate<char> writer(buffer, 6);
    EXPECT_EQ(tplwprintf(writer, "%d,", 12), 3);
    // The count runs on over calls: "12," takes 3 places, "abc" the other 3, and "def" is dropped.
    EXPECT_EQ(tplwprintf(writer, "%s", "abcdef"), 6);
    EXPECT_EQ(buffer[6], '#');  // the writer never stores a terminator
    // The zero goes to index 6, so the buffer must be at least one byte larger than the writer's
    // limit.
    writer.Terminate();
    EXPECT_STREQ(buffer, "12,abc");
    EXPECT_EQ(buffer[7], '#');
}

TEST(Formatter, LongStringQuadruplesWhenFull)
{
    LStringLongTemplate<char> s;
    EXPECT_EQ(s.sprintf("%s", "ab"), 2);
    EXPECT_EQ(s.GetCapacity(), 260u);
    const std::string text(300, 'q');
    EXPECT_EQ(s.sprintf("%s", text.c_str()), 300);
    EXPECT_EQ(s.GetCapacity(), 1040u);
    // The result is the total length, 300 + 900, which no longer fits in 1040 and makes the
    // capacity grow to 4 * 1040 = 4160.
    EXPECT_EQ(s.tsprintfappend("%s%s%s", text.c_str(), text.c_str(), text.c_str()), 1200);
    EXPECT_EQ(s.GetCapacity(), 4160u);
    EXPECT_EQ(std::strlen(s.c_str()), 1200u);

    LStringLongTemplate<char> t("head:");
    EXPECT_EQ(t.tsprintfappend("%d", 7), 6);
    EXPECT_STREQ(t.c_str(), "head:7");
    EXPECT_EQ(sprintf(t, "%s", "new"), 3);
    EXPECT_STREQ(t.c_str(), "new");
}

}  // namespace
