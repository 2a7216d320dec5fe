/*
 * Checks the LDateTime helpers, which turn a time_t into local date and clock texts and read a
 * compiler-style date text back as local midnight. The results depend on the TZ variable of the
 * process, so the fixture saves it, starts each of its tests in UTC and restores it afterwards.
 * Tests that need daylight saving call UseZone before converting. A time of 0 stands for "no time"
 * on both sides: it formats as empty text, and a date that cannot be parsed returns it.
 */
#include "LDateTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A time zone with daylight saving that needs no tz database.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

class LDateTimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tz = std::getenv("TZ");
        // Unset and empty are different states, so the flag decides whether TearDown sets the
        // variable again or removes it. The value is copied because a later setenv may invalidate
        // the pointer.
        hadZone = tz != nullptr;
        if (hadZone)
            savedZone = tz;
        UseZone("UTC0");
    }
    void TearDown() override
    {
        if (hadZone)
            setenv("TZ", savedZone.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    static void UseZone(const char* zone)
    {
        setenv("TZ", zone, 1);
        // localtime_r need not look at TZ again by itself, so the C library is told to reread it
        // after each change.
        tzset();
    }

private:
    bool hadZone = false;
    std::string savedZone;
};

TEST_F(LDateTimeTest, NoTimeGivesEmptyTexts)
{
    // The filler shows that the function really writes an empty string instead of leaving the
    // buffer as it was.
    char date[LDateTime::kDateBytes] = "garbage";
    char clock[LDateTime::kClockBytes] = "garbage";
    LDateTime::GetDateTime(0, date, clock);
    EXPECT_STREQ(date, "");
    EXPECT_STREQ(clock, "");
    char hms[LDateTime::kClockBytes] = "garbage";
    LDateTime::GetTimeHHHMMHSS(0, hms);
    EXPECT_STREQ(hms, "");
}

TEST_F(LDateTimeTest, DateAndClockInLocalTime)
{
    struct Case {
        const char* zone;
        std::time_t time;
        const char* date;
        const char* clock;
        const char* hms;
    };
    // The sign in "CET-1" is reversed from common use: local time is one hour ahead of UTC, and
    // two in summer. So 1718464503, 15:15:03 in UTC, becomes 17:15:03, and 1704067199, the last
    // second of 2023 in UTC, falls into 2024. Negative times are valid; only 0 means no time.
    const Case cases[] = {
        {"UTC0", 1, "1970-01-01", "00:00:01", "00-00-01"},
        {"UTC0", 1718464503, "2024-06-15", "15:15:03", "15-15-03"}, // an afternoon
        {"UTC0", 1704099903, "2024-01-01", "09:05:03", "09-05-03"},
        {"UTC0", 951782400, "2000-02-29", "00:00:00", "00-00-00"},
        {"UTC0", 4102444799, "2099-12-31", "23:59:59", "23-59-59"}, // past 2038
        {"UTC0", -86400, "1969-12-31", "00:00:00", "00-00-00"},
        {kCentralEurope, 1718464503, "2024-06-15", "17:15:03", "17-15-03"}, // summer time
        {kCentralEurope, 1704099903, "2024-01-01", "10:05:03", "10-05-03"},
        {kCentralEurope, 1704067199, "2024-01-01", "00:59:59", "00-59-59"}, // already the next day locally
    };
    for (const Case& c : cases) {
        UseZone(c.zone);
        char date[LDateTime::kDateBytes];
        char clock[LDateTime::kClockBytes];
        char hms[LDateTime::kClockBytes];
        LDateTime::GetDateTime(c.time, date, clock);
        LDateTime::GetTimeHHHMMHSS(c.time, hms);
        EXPECT_STREQ(date, c.date) << c.zone << " " << c.time;
        EXPECT_STREQ(clock, c.clock) << c.zone << " " << c.time;
        EXPECT_STREQ(hms, c.hms) << c.zone << " " << c.time;
    }
}

TEST_F(LDateTimeTest, FiveDigitYearsAreCutToTheBuffer)
{
    char date[LDateTime::kDateBytes];
    char clock[LDateTime::kClockBytes];
    // The date is one character longer than usual. It has to stop one short of the buffer size to
    // leave room for the terminator, and the clock text must stay whole.
    LDateTime::GetDateTime(253402300800, date, clock); // 10000-01-01
    EXPECT_EQ(std::strlen(date), LDateTime::kDateBytes - 1);
    EXPECT_STREQ(clock, "00:00:00");
}

TEST_F(LDateTimeTest, ParsesCompilerDateTextsAsLocalMidnight)
{
    struct Case {
        const char* zone;
        const char* text;
        std::time_t expected;
    };
    // Midnight is taken in the current zone with its daylight saving: 1 July 2024 starts at
    // 1719784800, two hours before UTC midnight, and 1 January only one hour before. An unknown
    // month, a missing part or an impossible day gives 0.
    const Case cases[] = {
        {"UTC0", "Dec 14 2026", 1797206400},
        {"UTC0", "Jan  1 2024", 1704067200}, // the compiler pads the day with a blank
        {"UTC0", "Feb 29 2024", 1709164800},
        {"UTC0", "Mar  5 24", 1709596800},   // two-digit years below 70 are 20xx
        {"UTC0", "Mar  5 99", 920592000},    // and 70 to 99 are 19xx
        {"UTC0", "Jan  1 2040", 2208988800}, // past 2038
        {kCentralEurope, "Jul  1 2024", 1719784800}, // midnight in summer time
        {kCentralEurope, "Jan  1 2024", 1704063600},
        {"UTC0", "Foo 14 2026", 0},
        {"UTC0", "Dec", 0},
        {"UTC0", "Dec 2026", 0},
        {"UTC0", "Dec 40 2026", 0},
        {"UTC0", "", 0},
    };
    for (const Case& c : cases) {
        UseZone(c.zone);
        EXPECT_EQ(LDateTime::ParseBuildDate(c.text), c.expected) << c.zone << " \"" << c.text << "\"";
    }
    EXPECT_EQ(LDateTime::ParseBuildDate(nullptr), 0);
}

TEST_F(LDateTimeTest, BuildDateIsALocalMidnightNotInTheFuture)
{
    UseZone(kCentralEurope);
    std::time_t built = LDateTime::GetBuildDate();
    // 0 would mean that the date did not parse, so the checks on its fields make sense only after
    // this.
    ASSERT_NE(built, 0);
    std::tm local{};
    ASSERT_NE(localtime_r(&built, &local), nullptr);
    EXPECT_EQ(local.tm_hour, 0);
    EXPECT_EQ(local.tm_min, 0);
    EXPECT_EQ(local.tm_sec, 0);
    EXPECT_LE(built, std::time(nullptr));
    EXPECT_GE(local.tm_year + 1900, 2024);
}

TEST(LDateTimeMonths, EnglishAbbreviations)
{
    const char* expected[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The names have to be the English ones in calendar order, as the compiler writes them in its
    // date text.
    for (int i = 0; i < LDateTime::kMonthsPerYear; ++i)
        EXPECT_STREQ(LDateTime::szMonths[i], expected[i]);
}

} // namespace
