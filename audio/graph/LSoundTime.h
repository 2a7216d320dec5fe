#pragma once

constexpr int kSoundTimeTextBytes = 24;  // room for any of the text forms

// A time in whole milliseconds, formatted as hours:minutes:seconds for clocks.
class LSoundTime {
public:
    constexpr LSoundTime(int ms = 0) : milliseconds(ms) {}

    constexpr int GetMilliseconds() const { return milliseconds; }

    // Each writes into a buffer of at least kSoundTimeTextBytes and returns the length.
    int _GetTextHMMSS(char* text) const;    // "1:02:03", truncated to the second
    int _GetTextHMMSSF(char* text) const;   // "1:02:03.5", rounded to tenths
    int _GetTextHMMSSFF(char* text) const;  // "1:02:03.46", rounded to hundredths

private:
    int milliseconds;
};
