/*
 * Checks the three text forms of a time against a table of millisecond values. Each row runs the
 * one parameterised test, which writes the forms in turn into the same buffer and compares both
 * the returned length and the text. The rows include carries, negative times, hours past a day and
 * both ends of int.
 */
#include "LSoundTime.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

struct TimeCase {
    int milliseconds;
    const char* seconds;
    const char* tenths;
    const char* hundredths;
};

class SoundTimeText : public testing::TestWithParam<TimeCase> {};

TEST_P(SoundTimeText, FormatsAllThreeForms)
{
    const TimeCase& c = GetParam();
    const LSoundTime time(c.milliseconds);
    char text[kSoundTimeTextBytes];

    EXPECT_EQ(time._GetTextHMMSS(text), static_cast<int>(std::strlen(c.seconds)));
    EXPECT_STREQ(text, c.seconds);
    EXPECT_EQ(time._GetTextHMMSSF(text), static_cast<int>(std::strlen(c.tenths)));
    EXPECT_STREQ(text, c.tenths);
    EXPECT_EQ(time._GetTextHMMSSFF(text), static_cast<int>(std::strlen(c.hundredths)));
    EXPECT_STREQ(text, c.hundredths);
}

// The form without a fraction cuts off while the other two round, so 59999 ms gives 0:00:59 but
// 0:01:00.0.
INSTANTIATE_TEST_SUITE_P(
    Table, SoundTimeText,
    testing::Values(TimeCase{3723456, "1:02:03", "1:02:03.5", "1:02:03.46"},
                    TimeCase{59999, "0:00:59", "0:01:00.0", "0:01:00.00"},  // rounding carries
                    TimeCase{-1500, "-0:00:01", "-0:00:01.5", "-0:00:01.50"},
                    TimeCase{0, "0:00:00", "0:00:00.0", "0:00:00.00"},
                    TimeCase{3599949, "0:59:59", "0:59:59.9", "0:59:59.95"},
                    TimeCase{90000000, "25:00:00", "25:00:00.0", "25:00:00.00"},  // hours not wrapped
                    TimeCase{INT_MAX, "596:31:23", "596:31:23.6", "596:31:23.65"},
                    TimeCase{INT_MIN, "-596:31:23", "-596:31:23.6", "-596:31:23.65"}),
    [](const testing::TestParamInfo<TimeCase>& info) {
        // Widened before negating, since -INT_MIN does not fit in int. The sign becomes a word
        // because test names cannot hold a minus: -1500 gives Minus1500ms.
        const long long ms = info.param.milliseconds;
        return (ms < 0 ? "Minus" : "") + std::to_string(ms < 0 ? -ms : ms) + "ms";
    });

} // namespace
