/*
 * Turns times into fixed-width local date and clock texts, and a compiler date text into a time.
 * The formatters empty their buffers first and fill them only when ToLocalTime succeeds, so a time
 * of 0 or one that cannot be converted leaves empty texts. ParseBuildDate goes the other way
 * through MonthOfName and mktime, and GetBuildDate feeds it the compiler's own date.
 */
#include "LDateTime.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kFirstYearOf1900s = 70; // two-digit years below this are 20xx
constexpr int kTmYearBase = 1900;
constexpr int kMonthNameLength = 3;
constexpr int kMaxDayOfMonth = 31;
constexpr long kMaxYear = 9999;

// A size of 0 leaves the pointer untouched, so it may then be null.
void SetEmpty(char* text, std::size_t bytes)
{
    if (bytes > 0)
        text[0] = '\0';
}

bool ToLocalTime(std::time_t time, std::tm& local)
{
    return time != 0 && localtime_r(&time, &local) != nullptr;
}

// The month number 1 to 12 of a three-letter English name, or 0.
int MonthOfName(const char* text)
{
    for (int i = 0; i < LDateTime::kMonthsPerYear; ++i) {
        if (std::strncmp(text, LDateTime::szMonths[i], kMonthNameLength) == 0)
            return i + 1;
    }
    return 0;
}

} // namespace

const char* const LDateTime::szMonths[kMonthsPerYear] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void LDateTime::GetDateTime(std::time_t time, char* date, std::size_t dateBytes, char* clock,
                            std::size_t clockBytes)
{
    SetEmpty(date, dateBytes);
    SetEmpty(clock, clockBytes);
    std::tm local{};
    if (!ToLocalTime(time, local))
        return;
    if (dateBytes > 0)
        std::snprintf(date, dateBytes, "%.4d-%.2d-%.2d", local.tm_year + kTmYearBase, local.tm_mon + 1,
                      local.tm_mday);
    if (clockBytes > 0)
        std::snprintf(clock, clockBytes, "%.2d:%.2d:%.2d", local.tm_hour, local.tm_min, local.tm_sec);
}

void LDateTime::GetTimeHHHMMHSS(std::time_t time, char* out, std::size_t outBytes)
{
    SetEmpty(out, outBytes);
    std::tm local{};
    if (!ToLocalTime(time, local) || outBytes == 0)
        return;
    std::snprintf(out, outBytes, "%.2d-%.2d-%.2d", local.tm_hour, local.tm_min, local.tm_sec);
}

std::time_t LDateTime::GetBuildDate()
{
    // __DATE__ is fixed when this source is compiled, so rebuilding other sources does not move
    // the build date.
    return ParseBuildDate(__DATE__);
}

std::time_t LDateTime::ParseBuildDate(const char* text)
{
    if (!text || std::strlen(text) < kMonthNameLength)
        return 0;
    int month = MonthOfName(text);
    if (month == 0)
        return 0;
    char* end = nullptr;
    // strtol skips blanks, so the padded day in "Jan  5 2024" reads as 5. Without digits it gives
    // 0, which the range test below refuses.
    long day = std::strtol(text + kMonthNameLength, &end, 10);
    const char* yearText = end;
    long year = std::strtol(yearText, &end, 10);
    if (day < 1 || day > kMaxDayOfMonth || end == yearText || year < 0 || year > kMaxYear)
        return 0;

    std::tm local{};
    local.tm_mday = static_cast<int>(day);
    local.tm_mon = month - 1;
    // tm_year counts from 1900: 69 becomes 169 (2069), 2024 becomes 124, and 70 to 99 are already
    // right.
    if (year < kFirstYearOf1900s)
        local.tm_year = static_cast<int>(year) + 2000 - kTmYearBase;
    else if (year >= kTmYearBase)
        local.tm_year = static_cast<int>(year) - kTmYearBase;
    else
        local.tm_year = static_cast<int>(year);
    local.tm_isdst = -1; // the system decides daylight saving
    std::time_t result = std::mktime(&local);
    return result == static_cast<std::time_t>(-1) ? 0 : result;
}
