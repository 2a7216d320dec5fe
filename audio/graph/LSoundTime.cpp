/*
 * Turns a signed millisecond count into clock text. The three public methods differ only in the
 * Fraction they hand to FormatTime, which takes off the sign, rounds, and only then splits the
 * magnitude into fields.
 */
#include "LSoundTime.h"

#include <cstdio>

namespace {
constexpr long long kMsPerHour = 3600000;
constexpr long long kMsPerMinute = 60000;
constexpr long long kMsPerSecond = 1000;
constexpr long long kTenthsRoundingMs = 50;
constexpr long long kHundredthsRoundingMs = 5;

enum class Fraction { None, Tenths, Hundredths };

int FormatTime(int milliseconds, Fraction fraction, char* text)
{
    // 64-bit so that negating and rounding the extreme values cannot overflow.
    long long t = milliseconds;
    const char* sign = "";
    if (t < 0) {
        sign = "-";
        t = -t;
    }
    // Rounding comes before the split so that a carry reaches the higher fields: 59960 ms in
    // tenths becomes 60010 and prints as 0:01:00.0, where rounding the fraction alone would
    // overflow it.
    if (fraction == Fraction::Tenths)
        t += kTenthsRoundingMs;
    else if (fraction == Fraction::Hundredths)
        t += kHundredthsRoundingMs;

    // Hours are not wrapped like minutes and seconds, so this field widens as needed; the largest
    // int gives 596 hours, which still fits the buffer.
    const long long hours = t / kMsPerHour;
    const long long minutes = (t / kMsPerMinute) % 60;
    const long long seconds = (t / kMsPerSecond) % 60;
    const long long withinSecond = t % kMsPerSecond;

    int length = 0;
    switch (fraction) {
    case Fraction::None:
        length = std::snprintf(text, kSoundTimeTextBytes, "%s%lld:%.2lld:%.2lld", sign, hours, minutes, seconds);
        break;
    case Fraction::Tenths:
        length = std::snprintf(text, kSoundTimeTextBytes, "%s%lld:%.2lld:%.2lld.%.1lld", sign, hours, minutes,
                               seconds, withinSecond / 100);
        break;
    case Fraction::Hundredths:
        length = std::snprintf(text, kSoundTimeTextBytes, "%s%lld:%.2lld:%.2lld.%.2lld", sign, hours, minutes,
                               seconds, withinSecond / 10);
        break;
    }
    return length;
}
} // namespace

int LSoundTime::_GetTextHMMSS(char* text) const
{
    return FormatTime(milliseconds, Fraction::None, text);
}

int LSoundTime::_GetTextHMMSSF(char* text) const
{
    return FormatTime(milliseconds, Fraction::Tenths, text);
}

int LSoundTime::_GetTextHMMSSFF(char* text) const
{
    return FormatTime(milliseconds, Fraction::Hundredths, text);
}
