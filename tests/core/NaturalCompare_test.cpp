// The order of names in sorted lists: a table of pairs and the sign each
// comparison must give.
#include "LNaturalCompare.h"

#include <gtest/gtest.h>

#include <string>

namespace {

int Sign(int v)
{
    return (v > 0) - (v < 0);
}

struct Case {
    std::string a, b;
    int order; // -1: a first, 0: together, +1: b first
};

const std::string k40Nines(40, '9');
const std::string k40Ones(40, '1');

const Case kCases[] = {
    { "a2", "a10", -1 },
    { "file9", "file10", -1 },
    { "B", "a", 1 },
    { "Abc", "aBC", 0 },
    { "x", "xa", -1 },
    { "", "a", -1 },
    { "", "", 0 },
    { "10", "10", 0 },
    { "010", "10", 1 },
    { "007", "7", 1 },
    { "007x", "7x", 0 },
    { "7x", "007y", -1 },
    { "\xC3\xA1", "A", -1 },     // an accented letter's bytes come before ASCII
    { "\xC3\xA1", "\x01", -1 },
    { "Z", "\xE2\x82\xAC", 1 },
    { "[", "a", 1 },              // folded to upper case, 'A' < '['
    { "track 2 mix", "track 2 edit", 1 },
    // Digit runs saturate at the largest 32-bit value instead of overflowing.
    { k40Nines, k40Ones, 0 },
    { k40Nines, "2147483647", 1 },   // same value, more digits
    { k40Nines + "a", "2147483647b", -1 },
    { "2147483646", k40Ones, -1 },
};

TEST(NaturalCompare, GivesTheExpectedOrderForEachPair)
{
    for (const Case& c : kCases) {
        EXPECT_EQ(Sign(LNaturalCompare(c.a.c_str(), c.b.c_str())), c.order) << '"' << c.a << "\" vs \"" << c.b << '"';
        EXPECT_EQ(Sign(LNaturalCompare(c.b.c_str(), c.a.c_str())), -c.order) << '"' << c.b << "\" vs \"" << c.a << '"';
    }
}

TEST(NaturalCompare, NullReadsAsEmptyText)
{
    EXPECT_EQ(LNaturalCompare(nullptr, ""), 0);
    EXPECT_LT(LNaturalCompare(nullptr, "a"), 0);
    EXPECT_GT(LNaturalCompare("a", nullptr), 0);
}

} // namespace
