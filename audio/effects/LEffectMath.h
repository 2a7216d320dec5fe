#pragma once

// Arithmetic shared by the effect stages and their settings. Stages call these on
// the feeder thread: no allocation, no locks.

#include <cmath>
#include <cstdint>
#include <limits>

constexpr int kQ24One = 0x1000000;          // gain 1.0 in Q24
constexpr double kQ24OneDouble = 16777216.0;
constexpr int kFullScaleSample = 0x80000;   // 2^19: 0 dB in the graph's sample scale
constexpr int kWholeDecibelsLowest = -127;
constexpr int kWholeDecibelsHighest = 127;

inline int LSaturateToInt(std::int64_t value)
{
    constexpr std::int64_t kMax = std::numeric_limits<int>::max();
    constexpr std::int64_t kMin = std::numeric_limits<int>::min();
    return static_cast<int>(value > kMax ? kMax : (value < kMin ? kMin : value));
}

// trunc(value) held within the int range; NaN gives 0. Values read from files or
// settings pass through here so that no conversion wraps.
inline int LTruncToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// x times the Q24 gain g, formed from 12-bit halves with arithmetic shifts and the
// product of the two low halves dropped. The terms are 64-bit and the sum is held
// within the int range, so loud samples or large gains never wrap; wherever the
// 32-bit form does not overflow the results are the same.
inline int LQ24Product(int g, int x)
{
    const std::int64_t gHigh = g >> 12;
    const std::int64_t gLow = g & 0xFFF;
    const std::int64_t xHigh = x >> 12;
    const std::int64_t xLow = x & 0xFFF;
    return LSaturateToInt(gHigh * xHigh + ((gHigh * xLow) >> 12) + ((gLow * xHigh) >> 12));
}

// A level in decibels rounded half away from zero and limited to -127..127.
inline signed char LRoundWholeDecibels(double dB)
{
    if (std::isnan(dB))
        return kWholeDecibelsLowest;
    const double rounded = dB >= 0 ? std::floor(dB + 0.5) : std::ceil(dB - 0.5);
    if (rounded < kWholeDecibelsLowest)
        return kWholeDecibelsLowest;
    if (rounded > kWholeDecibelsHighest)
        return kWholeDecibelsHighest;
    return static_cast<signed char>(rounded);
}

// The whole-decibel value of a linear ratio; -127 for a ratio of 0 or less.
inline signed char LWholeDecibelsOf(double ratio)
{
    if (!(ratio > 0))
        return kWholeDecibelsLowest;
    return LRoundWholeDecibels(20.0 * std::log10(ratio));
}
