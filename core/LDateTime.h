// Date and time texts for file names (recordings, ripped CD folders: the date
// followed by the time) and the program's build date. Times are seconds since
// 1970-01-01 00:00 UTC in a 64-bit time_t; 0 means no time.
#pragma once

#include <cstddef>
#include <ctime>

class LDateTime {
public:
    static constexpr std::size_t kDateBytes = 11;  // "YYYY-MM-DD" and its NUL
    static constexpr std::size_t kClockBytes = 9;  // "HH:MM:SS" and its NUL
    static constexpr int kMonthsPerYear = 12;

    // English three-letter month names, "Jan" to "Dec".
    static const char* const szMonths[kMonthsPerYear];

    // Local date "YYYY-MM-DD" and clock "HH:MM:SS" (hours 0 to 23); both empty
    // for time 0. Texts longer than a buffer are cut.
    static void GetDateTime(std::time_t time, char* date, std::size_t dateBytes, char* clock,
                            std::size_t clockBytes);
    template <std::size_t DateBytes, std::size_t ClockBytes>
    static void GetDateTime(std::time_t time, char (&date)[DateBytes], char (&clock)[ClockBytes])
    {
        static_assert(DateBytes >= kDateBytes && ClockBytes >= kClockBytes);
        GetDateTime(time, date, DateBytes, clock, ClockBytes);
    }

    // Local time as "HH-MM-SS", a form that can stand in a file name; empty
    // for time 0.
    static void GetTimeHHHMMHSS(std::time_t time, char* out, std::size_t outBytes);
    template <std::size_t OutBytes>
    static void GetTimeHHHMMHSS(std::time_t time, char (&out)[OutBytes])
    {
        static_assert(OutBytes >= kClockBytes);
        GetTimeHHHMMHSS(time, out, OutBytes);
    }

    // Local midnight of the day this library was compiled.
    static std::time_t GetBuildDate();

    // Local midnight of a compiler date text "Mmm dd yyyy" (two-digit years
    // below 70 count as 20xx); 0 when the text is not such a date.
    static std::time_t ParseBuildDate(const char* text);
};
