// Exact integer arithmetic for time bases, frame rates and aspect ratios:
// rescaling a 64-bit count between rational time bases with a chosen rounding,
// reducing fractions with bounded terms and approximating a double by a
// fraction. Works without the FFmpeg libraries (which are loaded only when
// present) and rounds exactly as their rescaling does.
#pragma once

#include <cstdint>

struct LRational {
    int num = 0;
    int den = 1;
};

inline bool operator==(LRational a, LRational b)
{
    return a.num == b.num && a.den == b.den;
}

// Rounding modes of LRescaleWithRounding. 4 is not a mode and behaves as 0.
constexpr int kRoundTowardZero = 0;
constexpr int kRoundAwayFromZero = 1;
constexpr int kRoundDown = 2; // toward minus infinity
constexpr int kRoundUp = 3;   // toward plus infinity
constexpr int kRoundNearest = 5; // halves away from zero; what this system uses

// Euclid with signed remainders; GCD(a, 0) = a.
long long GCD(long long a, long long b);

// a × b / c rounded as asked, with a 128-bit intermediate where b or c need
// more than 31 bits. Meant for c > 0 and b >= 0; a quotient that does not fit
// in 64 bits wraps. A non-positive c gives INT64_MIN instead of dividing by
// zero (the value libavutil gives for invalid arguments).
long long LRescaleWithRounding(long long a, long long b, long long c, int rounding);

// a converted from time base `from` to time base `to`.
long long LRescaleRational(long long a, LRational from, LRational to, int rounding);

// Reduces num/den to terms of at most max (0 meaning 2^32 - 1) through its
// continued-fraction convergents. True when the result is exact.
bool LReduceFraction(unsigned long long num, unsigned long long den, unsigned long long max,
                     unsigned& outNum, unsigned& outDen);

// The fraction nearest x with terms of at most max; meant for x >= 0.
// Plus infinity gives 1/0, minus infinity and NaN give -1/0.
LRational LDoubleToRational(double x, int max);

// b / c reduced to terms of at most 2147483647.
LRational LDivideRational(LRational b, LRational c);
