#include "LFFT.h"
#include "LFFTFloat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// The single-precision transforms on every instruction-set path against the
// double-precision ones on the same input, at every size from 2 to 8192 points: odd and
// even counts of stages, sizes below the eight-group vector blocks (scalar tail), at
// one block, and many. The error bound is single-precision rounding per stage on values
// of size sqrt(N). The paths must also agree with one another exactly.
TEST(LFFTFloat, MatchesTheDoublePrecisionTransformBothWaysOnEveryPath)
{
    using Path = LFFTFloat::Path;
    for (int bits = 1; bits <= 13; ++bits) {
        const unsigned long n = 1ul << bits;
        const LFFT reference(bits);
        std::vector<float> baseline[2][2];
        for (Path path : {Path::kBaseline, Path::kAvx2, Path::kBest}) {
            const LFFTFloat fft(bits, path);
            ASSERT_EQ(fft.GetSize(), n);
            for (unsigned long i = 0; i < n; ++i)
                ASSERT_EQ(fft.GetBitReverse()[i], reference.GetBitReverse()[i]) << bits << " " << i;
            for (bool inverse : {false, true}) {
                std::mt19937 random(bits * 2 + inverse);
                std::uniform_real_distribution<float> value(-1.0f, 1.0f);
                std::vector<float> re(n), im(n);
                std::vector<double> expectedRe(n), expectedIm(n);
                for (unsigned long i = 0; i < n; ++i) {
                    re[i] = value(random), im[i] = value(random);
                    expectedRe[i] = re[i], expectedIm[i] = im[i];
                }
                if (inverse) {
                    fft.DoInverseFFTToBitReversed(re.data(), im.data());
                    reference.DoInverseFFTToBitReversed(expectedRe.data(), expectedIm.data());
                } else {
                    fft.DoFFTToBitReversed(re.data(), im.data());
                    reference.DoFFTToBitReversed(expectedRe.data(), expectedIm.data());
                }
                const double bound = 1e-6 * bits * std::sqrt(static_cast<double>(n));
                for (unsigned long i = 0; i < n; ++i) {
                    ASSERT_NEAR(re[i], expectedRe[i], bound) << bits << " " << inverse << " " << i;
                    ASSERT_NEAR(im[i], expectedIm[i], bound) << bits << " " << inverse << " " << i;
                }
                if (path == Path::kBaseline) {
                    baseline[inverse][0] = re, baseline[inverse][1] = im;
                } else {
                    EXPECT_EQ(re, baseline[inverse][0]) << bits << " " << inverse << " " << static_cast<int>(path);
                    EXPECT_EQ(im, baseline[inverse][1]) << bits << " " << inverse << " " << static_cast<int>(path);
                }
            }
        }
    }
}

// The inverse that makes only the first quarter of the values gives exactly those of the
// whole inverse, on every path and at every size: with vector blocks of groups and
// without, and the smallest sizes, where there is no quarter or a single value.
TEST(LFFTFloat, FirstQuarterOfTheInverseIsThatOfTheWholeInverse)
{
    using Path = LFFTFloat::Path;
    for (int bits = 1; bits <= 13; ++bits) {
        const unsigned long n = 1ul << bits;
        for (Path path : {Path::kBaseline, Path::kAvx2, Path::kBest}) {
            const LFFTFloat fft(bits, path);
            std::mt19937 random(bits);
            std::uniform_real_distribution<float> value(-1.0f, 1.0f);
            std::vector<float> re(n), im(n);
            for (unsigned long i = 0; i < n; ++i)
                re[i] = value(random), im[i] = value(random);
            std::vector<float> wholeRe = re, wholeIm = im;
            fft.DoInverseFFTToBitReversed(wholeRe.data(), wholeIm.data());
            // One past the quarter must stay untouched.
            const float kMark = 1234.5f;
            std::vector<float> firstRe(n / 4 + 1, kMark), firstIm(n / 4 + 1, kMark);
            fft.DoInverseFFTFirstQuarter(re.data(), im.data(), firstRe.data(), firstIm.data());
            for (unsigned long i = 0; i < n / 4; ++i) {
                const unsigned at = fft.GetBitReverse()[i];
                ASSERT_EQ(firstRe[at / 4], wholeRe[at]) << bits << " " << static_cast<int>(path) << " " << i;
                ASSERT_EQ(firstIm[at / 4], wholeIm[at]) << bits << " " << static_cast<int>(path) << " " << i;
            }
            EXPECT_EQ(firstRe[n / 4], kMark) << bits;
            EXPECT_EQ(firstIm[n / 4], kMark) << bits;
        }
    }
}

// The transforms that leave their values in natural order give exactly the values of the
// bit-reversed ones, each in its place, on every path and at every size: below the
// rows of the last pass (looked up one by one), at one row (256 points) and many, with
// odd and even counts of stages. The first quarter of the inverse writes nothing past
// the quarter.
TEST(LFFTFloat, NaturalOrderGivesTheBitReversedValuesInTheirPlaces)
{
    using Path = LFFTFloat::Path;
    for (int bits = 1; bits <= 13; ++bits) {
        const unsigned long n = 1ul << bits;
        for (Path path : {Path::kBaseline, Path::kAvx2, Path::kBest}) {
            const LFFTFloat fft(bits, path);
            for (bool inverse : {false, true}) {
                std::mt19937 random(bits * 2 + inverse);
                std::uniform_real_distribution<float> value(-1.0f, 1.0f);
                std::vector<float> re(n), im(n);
                for (unsigned long i = 0; i < n; ++i)
                    re[i] = value(random), im[i] = value(random);
                std::vector<float> reversedRe = re, reversedIm = im;
                const float kMark = 1234.5f;
                std::vector<float> naturalRe(n + 1, kMark), naturalIm(n + 1, kMark);
                unsigned long count = n;
                if (inverse) {
                    fft.DoInverseFFTToBitReversed(reversedRe.data(), reversedIm.data());
                    fft.DoInverseFFTFirstQuarterToNatural(re.data(), im.data(), naturalRe.data(), naturalIm.data());
                    count = n >= 4 ? n / 4 : 0;
                } else {
                    fft.DoFFTToBitReversed(reversedRe.data(), reversedIm.data());
                    fft.DoFFTToNatural(re.data(), im.data(), naturalRe.data(), naturalIm.data());
                }
                for (unsigned long k = 0; k < count; ++k) {
                    const unsigned at = fft.GetBitReverse()[k];
                    ASSERT_EQ(naturalRe[k], reversedRe[at]) << bits << " " << inverse << " " << k;
                    ASSERT_EQ(naturalIm[k], reversedIm[at]) << bits << " " << inverse << " " << k;
                }
                for (unsigned long k = count; k <= n; ++k) {
                    ASSERT_EQ(naturalRe[k], kMark) << bits << " " << inverse << " " << k;
                    ASSERT_EQ(naturalIm[k], kMark) << bits << " " << inverse << " " << k;
                }
            }
        }
    }
}

// A lone tone lands in its own bin and nowhere else, to single-precision rounding.
TEST(LFFTFloat, ToneLandsInItsBin)
{
    constexpr int kBits = 11;
    constexpr unsigned long kN = 1ul << kBits;
    constexpr unsigned long kBin = 37;
    const LFFTFloat fft(kBits);
    std::vector<float> re(kN), im(kN);
    for (unsigned long i = 0; i < kN; ++i) {
        const double angle = 2 * M_PI * static_cast<double>(kBin * i % kN) / kN;
        re[i] = static_cast<float>(std::cos(angle));
        im[i] = static_cast<float>(std::sin(angle));
    }
    fft.DoFFTToBitReversed(re.data(), im.data());
    for (unsigned long k = 0; k < kN; ++k) {
        const unsigned at = fft.GetBitReverse()[k];
        ASSERT_NEAR(re[at], k == kBin ? static_cast<double>(kN) : 0.0, 2e-3) << k;
        ASSERT_NEAR(im[at], 0.0, 2e-3) << k;
    }
}

} // namespace
