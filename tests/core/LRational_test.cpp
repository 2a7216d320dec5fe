/*
 * Checks the integer rescaling, fraction reduction and aspect ratio arithmetic in two ways: tables
 * of worked results for the edge cases, and random inputs compared with libavutil as the
 * reference. The random tests use fixed seeds, so a failure comes back with the same inputs. Where
 * the two implementations may rightly differ, on inexact reductions, the test compares errors
 * instead of terms.
 */
#include "LAspectRatio.h"
#include "LRational.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <ostream>
#include <random>

extern "C" {
#include <libavutil/mathematics.h>
#include <libavutil/rational.h>
}

// gtest finds this printer by argument-dependent lookup, so it has to stay in the namespace of
// LRational and outside the unnamed one below. With it a failure shows 32/27 instead of raw bytes.
void PrintTo(LRational r, std::ostream* out)
{
    *out << r.num << "/" << r.den;
}

namespace {

// One case of a × b / c, rounded by the given mode to the expected value.
struct RescaleCase {
    long long a, b, c;
    int rounding;
    long long expected;
};

// 3 × 1 / 2 is 1.5 and its negative is -1.5, which together tell the modes apart: down and toward
// zero agree on 1.5 but give -2 and -1 on -1.5. Nearest takes a half away from zero, giving 2 and
// -2.
TEST(LRescaleWithRounding, RoundsAsAsked)
{
    const RescaleCase cases[] = {
        {3, 1, 2, kRoundTowardZero, 1},
        {3, 1, 2, kRoundDown, 1},
        {3, 1, 2, kRoundAwayFromZero, 2},
        {3, 1, 2, kRoundUp, 2},
        {3, 1, 2, kRoundNearest, 2},
        {3, 1, 2, 4, 1}, // not a mode: toward zero
        {-3, 1, 2, kRoundTowardZero, -1},
        {-3, 1, 2, kRoundUp, -1},
        {-3, 1, 2, kRoundAwayFromZero, -2},
        {-3, 1, 2, kRoundDown, -2},
        {-3, 1, 2, kRoundNearest, -2},
        {5, 1, 4, kRoundNearest, 1}, // 1.25
        {7, 1, 4, kRoundNearest, 2}, // 1.75
        {0, 1000, 3, kRoundUp, 0},
        {1ll << 40, 1ll << 40, 1ll << 41, kRoundTowardZero, 1ll << 39}, // the 128-bit path
        {(1ll << 40) + 1, 3, 2, kRoundUp, ((1ll << 40) * 3 + 4) / 2}, // a above 31 bits
        {LLONG_MAX, 1, 1, kRoundNearest, LLONG_MAX},
    };
    for (const RescaleCase& c : cases) {
        EXPECT_EQ(LRescaleWithRounding(c.a, c.b, c.c, c.rounding), c.expected)
            << c.a << " * " << c.b << " / " << c.c << " mode " << c.rounding;
    }
}

TEST(LRescaleWithRounding, MatchesLibavutilOnRandomInputs)
{
    std::mt19937_64 random(20240601);
    const int modes[] = {kRoundTowardZero, kRoundAwayFromZero, kRoundDown, kRoundUp, kRoundNearest};
    // Terms of random bit lengths reach the 31-bit, mixed and 128-bit paths.
    auto term = [&](int maxBits) {
        // The top bits of a random word are shifted down to a chosen length. Length 0 is handled
        // apart because a shift by 64 is undefined, and at most 63 bits keep the value
        // non-negative.
        int bits = static_cast<int>(random() % (maxBits + 1));
        return bits == 0 ? 0ll : static_cast<long long>(random() >> (64 - bits));
    };
    int compared = 0;
    for (int i = 0; i < 200000; ++i) {
        long long a = term(63);
        // Only the first factor gets a sign; b stays at 0 or above and c is lifted to at least 1,
        // since libavutil needs a positive divisor.
        if (random() & 1)
            a = -a;
        long long b = term(63);
        long long c = term(63);
        if (c == 0)
            c = 1;
        int mode = modes[random() % 5];
        // The mode number is passed on unchanged, so the kRound constants must keep the same
        // values as AVRounding.
        long long theirs = av_rescale_rnd(a, b, c, static_cast<AVRounding>(mode));
        if (theirs == INT64_MIN)
            continue; // libavutil's overflow mark: the quotient does not fit in 64 bits
        ASSERT_EQ(LRescaleWithRounding(a, b, c, mode), theirs)
            << a << " * " << b << " / " << c << " mode " << mode;
        ++compared;
    }
    // Guards against a comparison that skips nearly everything: more than half of the 200000
    // rounds must really be compared.
    EXPECT_GT(compared, 100000);
}

// LLONG_MAX × 2 is 2^64 - 2, whose low 64 bits read as -2. LLONG_MAX squared is 2^126 - 2^64 + 1,
// whose low 64 bits are 1.
TEST(LRescaleWithRounding, OutOfRangeInputsGiveValuesNotTraps)
{
    // Quotients beyond 64 bits wrap on both paths.
    EXPECT_EQ(LRescaleWithRounding(LLONG_MAX, 2, 1, kRoundTowardZero), -2);
    EXPECT_EQ(LRescaleWithRounding(LLONG_MAX, LLONG_MAX, 1, kRoundTowardZero), 1);
    // A non-positive divisor never divides.
    EXPECT_EQ(LRescaleWithRounding(5, 1, 0, kRoundNearest), LLONG_MIN);
    // This quotient would be 2^63, one more than a long long holds; a direct division could trap
    // on it.
    EXPECT_EQ(LRescaleWithRounding(LLONG_MIN, 1, -1, kRoundNearest), LLONG_MIN);
    // The smallest count is not negated.
    EXPECT_EQ(LRescaleWithRounding(LLONG_MIN, 1, 1, kRoundTowardZero), LLONG_MIN);
    // No value is promised for these two extremes, only that the call returns.
    EXPECT_NO_FATAL_FAILURE(LRescaleWithRounding(LLONG_MIN, LLONG_MIN, 3, kRoundNearest));
    EXPECT_NO_FATAL_FAILURE(LRescaleWithRounding(-5, LLONG_MIN, LLONG_MAX, kRoundUp));
}

// A count is multiplied by the source base and divided by the target base. 1001 ticks of 1/30000 s
// are 1001 × 48000 / 30000 = 1601.6 ticks of 1/48000 s, and the negative count rounds to the
// mirrored value.
TEST(LRescaleRational, ConvertsBetweenTimeBases)
{
    EXPECT_EQ(LRescaleRational(90000, {1, 90000}, {1, 1000}, kRoundNearest), 1000);
    EXPECT_EQ(LRescaleRational(1001, {1, 30000}, {1, 48000}, kRoundNearest), 1602); // 1601.6
    EXPECT_EQ(LRescaleRational(-1001, {1, 30000}, {1, 48000}, kRoundNearest), -1602);
    EXPECT_EQ(LRescaleRational(44100, {1, 44100}, {1, 1000000000}, kRoundNearest), 1000000000);
}

// The last nonzero divisor is returned with its sign, which is why LLONG_MIN and -1 give -1. With
// a zero operand the other one comes back, and two zeros give 0, so a caller that divides by the
// result must check for that.
TEST(GCD, SignedEuclid)
{
    EXPECT_EQ(GCD(12, 18), 6);
    EXPECT_EQ(GCD(7, 0), 7);
    EXPECT_EQ(GCD(0, 0), 0);
    EXPECT_EQ(GCD(1ll << 62, 1ll << 40), 1ll << 40);
    EXPECT_EQ(GCD(LLONG_MIN, -1), -1); // no trap on the one remainder that overflows
    EXPECT_EQ(LAspectRatio::GCD(1920, 1080), 120u);
    EXPECT_EQ(LAspectRatio::GCD(5, 0), 5u);
}

// num/den is to be reduced with both terms at most max, where a max of 0 means the 32-bit limit.
// exact tells whether the result equals the input.
struct ReduceCase {
    unsigned long long num, den, max;
    unsigned expectedNum, expectedDen;
    bool exact;
};

// The convergents of 355/113 are 3/1, 22/7 and 355/113. Under a bound of 100 the last does not
// fit, so 22/7 is returned as inexact; under 1000 it fits and is exact. A zero in either input
// term gives 0/1, and an integer part above the bound gives 1/0.
TEST(LReduceFraction, BoundsTermsByConvergents)
{
    const ReduceCase cases[] = {
        {10, 4, 0, 5, 2, true},
        {7, 0, 10, 0, 1, true},
        {0, 9, 10, 0, 1, true},
        {1000000, 1, 1000, 1, 0, false}, // the integer part alone exceeds the bound
        {355, 113, 100, 22, 7, false},
        {355, 113, 1000, 355, 113, true},
        {3141592653589793ull, 1000000000000000ull, 0, 3254528439u, 1035948577u, false},
        {1ull << 40, 3, 0, 1, 0, false},
        {~0ull, ~0ull - 1, 0, 1, 1, false}, // 64-bit terms; 0 bounds them to 32 bits
        {6, 4, ~0ull, 3, 2, true},          // a bound above 32 bits is a 32-bit bound
    };
    for (const ReduceCase& c : cases) {
        // The outputs start at 99, a value no case expects, so a term left unwritten is noticed.
        unsigned num = 99, den = 99;
        bool exact = LReduceFraction(c.num, c.den, c.max, num, den);
        EXPECT_EQ(num, c.expectedNum) << c.num << "/" << c.den << " max " << c.max;
        EXPECT_EQ(den, c.expectedDen) << c.num << "/" << c.den << " max " << c.max;
        EXPECT_EQ(exact, c.exact) << c.num << "/" << c.den << " max " << c.max;
    }
}

// |num × q − den × p|: den × q times the distance between num/den and p/q.
__int128 Distance(unsigned long long num, unsigned long long den, unsigned p, unsigned q)
{
    // A 64-bit term times a 32-bit one can need 96 bits, so both products are formed in 128 bits.
    __int128 d = static_cast<__int128>(num) * q - static_cast<__int128>(den) * p;
    return d < 0 ? -d : d;
}

TEST(LReduceFraction, AgreesWithLibavutilWhereItDoesNotRefine)
{
    std::mt19937_64 random(7);
    for (int i = 0; i < 50000; ++i) {
        int numBits = 1 + static_cast<int>(random() % 62);
        int denBits = 1 + static_cast<int>(random() % 62);
        // Lengths of 1 to 62 bits keep the shift between 2 and 63 and let both terms fit the
        // signed parameters of av_reduce. The low bit set in den keeps it from being zero.
        unsigned long long num = random() >> (64 - numBits);
        unsigned long long den = (random() >> (64 - denBits)) | 1;
        // About a third of the rounds use the largest int as the bound, the others one from 1 to
        // 100000, so both exact and cut-off reductions occur.
        long long max = static_cast<long long>(random() % 3 == 0 ? INT_MAX : 1 + random() % 100000);
        unsigned ourNum = 0, ourDen = 0;
        bool ourExact = LReduceFraction(num, den, static_cast<unsigned long long>(max), ourNum, ourDen);
        int theirNum = 0, theirDen = 0;
        bool theirExact = av_reduce(&theirNum, &theirDen, static_cast<int64_t>(num), static_cast<int64_t>(den), max);
        ASSERT_EQ(ourExact, theirExact) << num << "/" << den << " max " << max;
        ASSERT_LE(ourNum, static_cast<unsigned long long>(max));
        ASSERT_LE(ourDen, static_cast<unsigned long long>(max));
        // A fraction in lowest terms is unique, so exact results must agree term by term. Only
        // inexact ones go on to the error comparison.
        if (ourExact) {
            ASSERT_EQ(ourNum, static_cast<unsigned>(theirNum)) << num << "/" << den;
            ASSERT_EQ(ourDen, static_cast<unsigned>(theirDen)) << num << "/" << den;
            continue;
        }
        if (ourDen == 0)
            continue; // the integer part exceeds the bound
        // Ours is a convergent: |num/den - p/q| < 1/q², and libavutil's refined
        // fraction is never further away (errors compared exactly, cross-multiplied).
        __int128 ourError = Distance(num, den, ourNum, ourDen);
        // The distance is ourError / (den × q). Requiring it to be below 1/q² and multiplying by
        // den × q² leaves ourError × q < den, with no division and no rounding.
        ASSERT_LT(ourError * ourDen, static_cast<__int128>(den)) << num << "/" << den << " max " << max;
        __int128 theirError = Distance(num, den, static_cast<unsigned>(theirNum), static_cast<unsigned>(theirDen));
        // Both distances share the factor 1/den, which cancels; cross-multiplying by the two
        // denominators gives this form.
        ASSERT_LE(theirError * ourDen, ourError * theirDen) << num << "/" << den << " max " << max;
    }
}

// A decimal rate comes back as its short fraction: 23.976 is 23976/1000, or 2997/125. The double
// nearest to 30000/1001 finds its way back to those terms because the bound admits them. Infinity
// and values too large become 1/0, while negative infinity and NaN become -1/0.
TEST(LDoubleToRational, FrameRates)
{
    struct Case {
        double x;
        int max;
        LRational expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {29.97, 1001000, {2997, 100}},
        {25.0, 1001000, {25, 1}},
        {23.976, 1001000, {2997, 125}},
        {30000.0 / 1001.0, 1001000, {30000, 1001}},
        {59.94, 1001000, {2997, 50}},
        {0.0, 1001000, {0, 1}},
        {0.5, 10, {1, 2}},
        {inf, 1001000, {1, 0}},
        {-inf, 1001000, {-1, 0}},
        {std::nan(""), 1001000, {-1, 0}},
        {1e30, 1001000, {1, 0}}, // beyond any 64-bit numerator
    };
    for (const Case& c : cases) {
        LRational r = LDoubleToRational(c.x, c.max);
        EXPECT_EQ(r.num, c.expected.num) << c.x;
        EXPECT_EQ(r.den, c.expected.den) << c.x;
    }
}

// (16/9) / (720/480) is 7680/6480, which reduces by 240 to 32/27.
TEST(LDivideRational, DividesAndReduces)
{
    EXPECT_EQ(LDivideRational({16, 9}, {720, 480}), (LRational{32, 27}));
    EXPECT_EQ(LDivideRational({1, 2}, {1, 4}), (LRational{2, 1}));
    // A zero divisor yields 0/1 rather than an infinite 1/0, so callers cannot tell it from a true
    // zero quotient.
    EXPECT_EQ(LDivideRational({1, 3}, {0, 1}), (LRational{0, 1})); // nothing to divide by
    EXPECT_EQ(LDivideRational({0, 3}, {1, 1}), (LRational{0, 1}));
}

// Each term is divided by the common divisor: 6:0 has divisor 6 and becomes 1:0. For 0:0 the
// divisor itself is 0, so the ratio must be left as it is.
TEST(LAspectRatio, SimplifyKeepsDegenerateRatios)
{
    struct Case {
        LAspectRatio in, out;
    };
    const Case cases[] = {
        {{16, 9}, {16, 9}}, {{1920, 1080}, {16, 9}}, {{0, 0}, {0, 0}},
        {{6, 0}, {1, 0}},   {{0, 6}, {0, 1}},        {{7, 7}, {1, 1}},
    };
    for (const Case& c : cases) {
        // Simplify works in place, so a copy is changed and the failure message can still show the
        // input.
        LAspectRatio ratio = c.in;
        ratio.Simplify();
        EXPECT_EQ(ratio, c.out) << c.in.num << ":" << c.in.den;
    }
}

// The pixel shape is the display shape divided by width/height: 4:3 at 720x480 gives 4 × 480 / (3
// × 720) = 8/9. A zero display term or a result with too large a term falls back to square pixels,
// 1/1, whereas a picture without area gives 0/1.
TEST(LAspectRatioToFFMPEGSampleAspectRatio, PixelShapeForDisplayShape)
{
    struct Case {
        LAspectRatio display;
        int width, height;
        LRational expected;
    };
    const Case cases[] = {
        {{16, 9}, 720, 480, {32, 27}},
        {{4, 3}, 720, 480, {8, 9}},
        {{16, 9}, 1920, 1080, {1, 1}},
        {{0, 9}, 720, 480, {1, 1}},
        {{16, 0}, 720, 480, {1, 1}},
        {{16, 9}, 1000, 3, {1, 1}},  // 16/3000: a term above 255
        {{16, 9}, 0, 0, {0, 1}},     // an empty picture: no division by zero
        {{16, 9}, 720, 0, {0, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LAspectRatioToFFMPEGSampleAspectRatio(c.display, c.width, c.height), c.expected)
            << c.display.num << ":" << c.display.den << " " << c.width << "x" << c.height;
    }
}

} // namespace
