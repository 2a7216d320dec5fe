#include "LFFT.h"
#include "LFFTFloat.h"
#include "LPhaseVocAnalysis.h"
#include "LPhaseVocFloat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

TEST(PhaseVocFloat, SinglePrecisionAngleMatchesTheLibrary)
{
    // Every octant, both axes, values near the split at tan(pi/8) and far apart in size.
    for (double y = -3.7; y < 4; y += 0.37) {
        for (double x = -5.3; x < 5; x += 0.41)
            ASSERT_NEAR(PhaseAngleFloat(static_cast<float>(y), static_cast<float>(x)),
                        std::atan2(static_cast<float>(y), static_cast<float>(x)), 1e-6)
                << y << " " << x;
        ASSERT_NEAR(PhaseAngleFloat(static_cast<float>(y), 0), std::atan2(y, 0.0), 1e-6) << y;
        ASSERT_NEAR(PhaseAngleFloat(0, static_cast<float>(y)), std::atan2(0.0, y), 1e-6) << y;
    }
    for (float ratio : {0.41421f, 0.41422f, 1e-6f, 1e6f}) {
        for (float sx : {-1.0f, 1.0f}) {
            for (float sy : {-1.0f, 1.0f})
                ASSERT_NEAR(PhaseAngleFloat(sy * ratio * 3e4f, sx * 3e4f), std::atan2(sy * ratio, sx), 1e-6) << ratio;
        }
    }
    EXPECT_EQ(PhaseAngleFloat(0, 0), 0);
}

TEST(PhaseVocFloat, SinglePrecisionSineAndCosineMatchTheLibrary)
{
    // Every quadrant, its edges, and the large phases a vocoder carries after minutes.
    std::vector<double> angles;
    for (double a = -7; a < 7; a += 0.013)
        angles.push_back(a);
    for (int k = -9; k <= 9; ++k)
        for (double nudge : {-1e-9, 0.0, 1e-9})
            angles.push_back(k * M_PI / 4 + nudge);
    for (double a : {1234.5678, -98765.4321, 3.1e6, -2.7e7})
        angles.push_back(a);
    for (double a : angles) {
        float sine;
        float cosine;
        SineCosineFloat(a, sine, cosine);
        ASSERT_NEAR(sine, std::sin(a), 1.2e-7) << a;
        ASSERT_NEAR(cosine, std::cos(a), 1.2e-7) << a;
    }
}

TEST(PhaseVocFloat, SinglePrecisionPolarPassMatchesTheDoubleOne)
{
    // Odd lengths leave a remainder after every vector width; levels span the
    // transform's range.
    std::mt19937 random(5);
    std::uniform_real_distribution<double> angle(-4e5, 4e5);
    std::uniform_real_distribution<double> exponent(-6, 6);
    for (int count : {1, 7, 15, 17, 33, 1023}) {
        std::vector<double> level(count), phase(count), re(count), im(count), floatRe(count), floatIm(count);
        for (int k = 0; k < count; ++k) {
            level[k] = std::pow(10.0, exponent(random));
            phase[k] = angle(random);
        }
        PolarToRectangular(level.data(), phase.data(), re.data(), im.data(), count);
        PolarToRectangularFloat(level.data(), phase.data(), floatRe.data(), floatIm.data(), count);
        for (int k = 0; k < count; ++k) {
            ASSERT_NEAR(floatRe[k], re[k], 1.2e-7 * level[k]) << count << " " << k;
            ASSERT_NEAR(floatIm[k], im[k], 1.2e-7 * level[k]) << count << " " << k;
        }
    }
}

// The double-precision split (SplitPairSpectra) of the same single-precision transform,
// reduced the same way: the reference for what SplitToPolar adds to the transform's
// own rounding.
struct ReferenceBins {
    std::vector<double> magnitude, phase, energyBelow, crossBelow;
    double sumX = 0;  // of |X| and |T| over the bins, for the bounds of the sums
    double sumT = 0;
};

ReferenceBins Reference(const std::vector<float>& re, const std::vector<float>& im, const unsigned* reversed, int n)
{
    const std::vector<double> zRe(re.begin(), re.end()), zIm(im.begin(), im.end());
    const int bins = n / 2 + 1;
    std::vector<double> xRe(bins), xIm(bins), tRe(bins), tIm(bins);
    SplitPairSpectra(zRe.data(), zIm.data(), reversed, n, 0.5 / n, xRe.data(), xIm.data(), tRe.data(), tIm.data());
    ReferenceBins out;
    out.energyBelow.assign(1, 0.0);
    out.crossBelow.assign(1, 0.0);
    for (int k = 0; k < bins; ++k) {
        const double energy = xRe[k] * xRe[k] + xIm[k] * xIm[k];
        out.magnitude.push_back(std::sqrt(energy));
        out.phase.push_back(std::atan2(xIm[k], xRe[k]));
        out.energyBelow.push_back(out.energyBelow.back() + energy);
        out.crossBelow.push_back(out.crossBelow.back() + xRe[k] * tRe[k] + xIm[k] * tIm[k]);
        out.sumX += std::sqrt(energy);
        out.sumT += std::hypot(tRe[k], tIm[k]);
    }
    return out;
}

TEST(PhaseVocFloat, SplitToPolarMatchesTheDoublePrecisionSplit)
{
    // A windowed tone over noise under both windows, as the vocoder analyses it, at sizes
    // from the smallest frame (reordered bin by bin) through the first reordered by the
    // transform's last pass to the one of 44.1 kHz, and counts that end part-way into a vector and into
    // the second block of bins.
    for (int bits : {3, 5, 6, 8, 11}) {
        const int n = 1 << bits;
        std::mt19937 random(bits);
        std::uniform_real_distribution<double> noise(-1.0, 1.0);
        std::vector<float> re(n), im(n);
        for (int i = 0; i < n; ++i) {
            const double window = 0.5 - 0.5 * std::cos(2 * M_PI * i / n);
            const double sample = 3e5 * std::sin(0.3 * i) + 1e3 * noise(random);
            re[i] = static_cast<float>(sample * window);
            im[i] = static_cast<float>(sample * window * i);
        }
        const LFFTFloat fft(static_cast<unsigned long>(bits));
        std::vector<float> naturalRe(n), naturalIm(n);
        std::vector<float> scratchRe = re, scratchIm = im;
        fft.DoFFTToNatural(scratchRe.data(), scratchIm.data(), naturalRe.data(), naturalIm.data());
        fft.DoFFTToBitReversed(re.data(), im.data());
        for (int k = 0; k < n; ++k) {
            ASSERT_EQ(naturalRe[k], re[fft.GetBitReverse()[k]]) << bits << " " << k;
            ASSERT_EQ(naturalIm[k], im[fft.GetBitReverse()[k]]) << bits << " " << k;
        }
        const ReferenceBins expected = Reference(re, im, fft.GetBitReverse(), n);
        // Sums and differences of the transform's values round within a few units in
        // the last place of the largest of them.
        double largestValue = 0;
        for (int i = 0; i < n; ++i)
            largestValue = std::max({largestValue, std::fabs(double{re[i]}), std::fabs(double{im[i]})});
        const double scale = 0.5 / n;
        const double rounding = 4 * std::ldexp(largestValue, -24) * scale;
        for (int count : {1, 7, n / 2, n / 2 + 1, 301}) {
            if (count > n / 2 + 1)
                continue;
            std::vector<double> magnitude(count), phase(count), energyBelow(count + 1), crossBelow(count + 1);
            std::vector<float> singleMagnitude(count);
            SplitToPolar(naturalRe.data(), naturalIm.data(), n, static_cast<float>(scale), count, magnitude.data(),
                         singleMagnitude.data(), phase.data(), energyBelow.data(), crossBelow.data());
            for (int k = 0; k < count; ++k) {
                const double level = expected.magnitude[k];
                ASSERT_NEAR(magnitude[k], level, rounding + 1e-6 * level) << bits << " " << count << " " << k;
                if (level > 100 * rounding) {
                    ASSERT_NEAR(std::remainder(phase[k] - expected.phase[k], 2 * M_PI), 0, 1e-6 + 2 * rounding / level)
                        << bits << " " << count << " " << k;
                }
            }
            const double energyBound = 1e-6 * expected.energyBelow.back() + 3 * rounding * expected.sumX;
            const double crossBound =
                3 * rounding * (expected.sumX + expected.sumT) + 1e-6 * expected.sumX * expected.sumT;
            for (int k = 0; k <= count; ++k) {
                ASSERT_NEAR(energyBelow[k], expected.energyBelow[k], energyBound) << bits << " " << count << " " << k;
                ASSERT_NEAR(crossBelow[k], expected.crossBelow[k], crossBound) << bits << " " << count << " " << k;
            }
        }
    }
}

// SplitToPolar's arithmetic bin by bin, in the same order: each bin's values in single
// precision, and the running sums in double over groups of four bins from bin 0 (within
// a group the sums of neighbours first, then the group's sum added to what came before
// it), the bins past the last whole group one at a time.
void SplitToPolarBinByBin(const std::vector<float>& re, const std::vector<float>& im, int n, float scale, int count,
                          std::vector<double>& magnitude, std::vector<double>& phase, std::vector<double>& energyBelow,
                          std::vector<double>& crossBelow)
{
    std::vector<float> energy(count), cross(count);
    for (int k = 0; k < count; ++k) {
        const float rAt = re[k], rMirror = re[(n - k) % n], iAt = im[k], iMirror = im[(n - k) % n];
        const float r = scale * (rAt + rMirror);
        const float m = scale * (iAt - iMirror);
        const float rr = r * r;
        const float mm = m * m;
        const float squares = rr + mm;
        magnitude[k] = std::sqrt(squares);
        phase[k] = PhaseAngleFloat(m, r);
        energy[k] = squares;
        const float t = scale * (iAt + iMirror);
        const float u = scale * (rMirror - rAt);
        const float rt = r * t;
        const float mu = m * u;
        cross[k] = rt + mu;
    }
    const auto sums = [count](const std::vector<float>& values, std::vector<double>& below) {
        below[0] = 0;
        double carried = 0;
        int k = 0;
        for (; k + 4 <= count; k += 4) {
            const double v0 = values[k], v1 = values[k + 1], v2 = values[k + 2], v3 = values[k + 3];
            const double s1 = v1 + v0;
            const double s2 = (v2 + v1) + v0;
            const double s3 = (v3 + v2) + s1;
            below[k + 1] = v0 + carried;
            below[k + 2] = s1 + carried;
            below[k + 3] = s2 + carried;
            below[k + 4] = s3 + carried;
            carried = carried + s3;
        }
        for (; k < count; ++k)
            below[k + 1] = below[k] + static_cast<double>(values[k]);
    };
    sums(energy, energyBelow);
    sums(cross, crossBelow);
}

TEST(PhaseVocFloat, SplitToPolarIsItsArithmeticBinByBinBitForBit)
{
    // The vector forms against the same operations bin by bin, over transforms that
    // hold every quadrant, zeros of both signs, subnormals, values whose squares
    // overflow and infinities, at counts that end part-way into a group of four, a
    // vector and a block of bins.
    constexpr int kBits = 11;
    constexpr int kSize = 1 << kBits;
    const float tiny = std::numeric_limits<float>::denorm_min();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> pools[] = {
        {0.0f, -0.0f, 1.0f, -1.0f, 3e5f, -3e5f},
        {tiny, -tiny, 1e-38f, -1e-38f, 0.0f},
        {1e30f, -1e30f, 3e38f, 1.0f},
        {inf, -inf, 1.0f, -2.0f},
    };
    std::mt19937 random(13);
    std::uniform_real_distribution<float> noise(-1e6f, 1e6f);
    for (int pool = -1; pool < static_cast<int>(std::size(pools)); ++pool) {
        std::vector<float> re(kSize), im(kSize);
        for (int i = 0; i < kSize; ++i) {
            if (pool < 0) {
                re[i] = noise(random);
                im[i] = noise(random);
                continue;
            }
            std::uniform_int_distribution<std::size_t> pick(0, pools[pool].size() - 1);
            re[i] = pools[pool][pick(random)];
            im[i] = pools[pool][pick(random)];
        }
        for (int count : {1, 2, 3, 4, 5, 7, 17, 30, 255, 256, 257, 258, 300, 1023, 1024, 1025}) {
            std::vector<double> magnitude(count), phase(count), energyBelow(count + 1), crossBelow(count + 1);
            std::vector<double> expectedMagnitude(count), expectedPhase(count), expectedEnergy(count + 1),
                expectedCross(count + 1);
            const float scale = 1.0f / 4096;
            std::vector<float> singleMagnitude(count);
            SplitToPolar(re.data(), im.data(), kSize, scale, count, magnitude.data(), singleMagnitude.data(),
                         phase.data(), energyBelow.data(), crossBelow.data());
            SplitToPolarBinByBin(re, im, kSize, scale, count, expectedMagnitude, expectedPhase, expectedEnergy,
                                 expectedCross);
            const auto same = [](double a, double b) {
                return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) || (a != a && b != b);
            };
            for (int k = 0; k < count; ++k) {
                ASSERT_TRUE(same(magnitude[k], expectedMagnitude[k])) << pool << " " << count << " " << k;
                ASSERT_TRUE(same(singleMagnitude[k], expectedMagnitude[k])) << pool << " " << count << " " << k;
                ASSERT_TRUE(same(phase[k], expectedPhase[k])) << pool << " " << count << " " << k;
            }
            for (int k = 0; k <= count; ++k) {
                ASSERT_TRUE(same(energyBelow[k], expectedEnergy[k]))
                    << pool << " " << count << " " << k << ": " << energyBelow[k] << " for " << expectedEnergy[k];
                ASSERT_TRUE(same(crossBelow[k], expectedCross[k]))
                    << pool << " " << count << " " << k << ": " << crossBelow[k] << " for " << expectedCross[k];
            }
        }
    }
}

TEST(PhaseVocFloat, UnwrapOfALongSpectrumIsThatOfOneBinAtATime)
{
    // Long enough for every vector path, at counts that end part-way into a vector.
    std::mt19937 random(5);
    std::uniform_real_distribution<double> phase(-M_PI, M_PI);
    for (int count : {1, 2, 9, 257, 1024, 1025}) {
        std::vector<double> phases(count), unwrapped(count), expected(count);
        for (double& p : phases)
            p = phase(random);
        int turns = 0;
        expected[0] = phases[0];
        for (int i = 1; i < count; ++i) {
            const double jump = phases[i] - phases[i - 1];
            turns += (jump < -M_PI + kSignFlipToleranceRadians) - (jump > M_PI + kSignFlipToleranceRadians);
            expected[i] = phases[i] + 2 * M_PI * turns;
        }
        UnwrapPhase(phases.data(), unwrapped.data(), count);
        EXPECT_EQ(unwrapped, expected) << count;
    }
}

TEST(PhaseVocFloat, FrameLoadedWithSinglePrecisionWindowsMatchesTheDoubleOne)
{
    // Mono, stereo and a channel count without a loop of its own; full-scale samples and
    // beyond, where single precision no longer holds every integer.
    for (int channels : {1, 2, 3}) {
        const int n = 64;
        std::mt19937 random(channels);
        std::uniform_int_distribution<int> value(-(1 << 26), 1 << 26);
        std::vector<int> samples(static_cast<std::size_t>(n) * channels);
        for (int& x : samples)
            x = value(random);
        std::vector<double> window(n), weighted(n);
        std::vector<float> windowFloat(n), weightedFloat(n), re(n), im(n), expectRe(n), expectIm(n);
        for (int i = 0; i < n; ++i) {
            window[i] = 0.5 - 0.5 * std::cos(2 * M_PI * i / n), weighted[i] = window[i] * i;
            windowFloat[i] = static_cast<float>(window[i]), weightedFloat[i] = static_cast<float>(weighted[i]);
        }
        const int channel = channels - 1;
        LoadRotatedFrame(samples.data() + channel, channels, window.data(), weighted.data(), n, expectRe.data(),
                         expectIm.data());
        LoadRotatedFrame(samples.data() + channel, channels, windowFloat.data(), weightedFloat.data(), n, re.data(),
                         im.data());
        for (int i = 0; i < n; ++i) {
            // Three roundings of single precision at most: sample, window, product.
            ASSERT_NEAR(re[i], expectRe[i], 4e-7 * std::fabs(expectRe[i])) << channels << " " << i;
            ASSERT_NEAR(im[i], expectIm[i], 4e-7 * std::fabs(expectIm[i])) << channels << " " << i;
        }
        // Rotated by half a frame: the centre's sample comes first.
        EXPECT_NEAR(re[0], samples[static_cast<std::size_t>(n / 2) * channels + channel] * window[n / 2],
                    4e-7 * std::fabs(re[0]));
    }
}

TEST(PhaseVocFloat, StereoFramesLoadedTogetherAreThoseLoadedOneByOne)
{
    // Both channels in one pass against each loaded on its own, bit for bit, at frame
    // sizes from the smallest to that of 44.1 kHz, with samples at the ends of their
    // range and windows holding zeros of both signs, subnormals and large values.
    std::mt19937 random(17);
    std::uniform_int_distribution<int> anySample(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    const int extremes[] = {0, 1, -1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 524288};
    const float windowValues[] = {0.0f, -0.0f, std::numeric_limits<float>::denorm_min(), 1e-30f, 0.5f, 1.0f, 3e20f};
    for (int n : {2, 4, 8, 16, 32, 64, 2048}) {
        std::vector<int> samples(2 * static_cast<std::size_t>(n));
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = i % 5 == 0 ? extremes[i / 5 % std::size(extremes)] : anySample(random);
        std::vector<float> window(n), timeWeighted(n);
        for (int i = 0; i < n; ++i) {
            window[i] = i % 3 == 0 ? windowValues[i % std::size(windowValues)] : 0.5f - 0.5f * std::cos(0.1f * i);
            timeWeighted[i] = window[i] * static_cast<float>(i);
        }
        std::vector<float> leftRe(n), leftIm(n), rightRe(n), rightIm(n);
        LoadRotatedStereoFrame(samples.data(), window.data(), timeWeighted.data(), n, leftRe.data(), leftIm.data(),
                               rightRe.data(), rightIm.data());
        for (int c = 0; c < 2; ++c) {
            std::vector<float> re(n), im(n);
            LoadRotatedFrame(samples.data() + c, 2, window.data(), timeWeighted.data(), n, re.data(), im.data());
            const std::vector<float>& pairRe = c == 0 ? leftRe : rightRe;
            const std::vector<float>& pairIm = c == 0 ? leftIm : rightIm;
            for (int i = 0; i < n; ++i) {
                ASSERT_EQ(std::bit_cast<std::uint32_t>(pairRe[i]), std::bit_cast<std::uint32_t>(re[i]))
                    << n << " points, channel " << c << ", value " << i;
                ASSERT_EQ(std::bit_cast<std::uint32_t>(pairIm[i]), std::bit_cast<std::uint32_t>(im[i]))
                    << n << " points, channel " << c << ", value " << i;
            }
        }
    }
}

TEST(PhaseVocFloat, RegionsFoundFourBinsAtATimeAreThoseOfABinByBinSearch)
{
    // Gaps between peaks of every length up to past two vectors, ties included, with
    // the padding after the last bin read but never chosen.
    std::mt19937 random(9);
    std::uniform_int_distribution<int> level(0, 6);
    const int bins = 1024;
    std::vector<double> frequency(bins + kRegionPaddingBins, -1e9);
    for (int k = 0; k < bins; ++k)
        frequency[k] = level(random) * 0.25;  // few values, so distances often tie
    for (int previous = 1; previous < bins - 2; previous += 3) {
        for (int gap = 1; gap <= 11 && previous + gap <= bins - 2; ++gap) {
            const int peak = previous + gap;
            int expected = peak;
            for (int j = previous + 1; j < peak; ++j) {
                if (std::fabs(frequency[j] - frequency[previous]) >= std::fabs(frequency[j] - frequency[peak])) {
                    expected = j;
                    break;
                }
            }
            ASSERT_EQ(RegionStart(frequency.data(), previous, peak), expected) << previous << " " << gap;
        }
    }
    // Regions filled in rising order cover each bin with its own region only.
    std::vector<int> regionOf(bins + kRegionPaddingBins, -1);
    std::vector<int> expectedOf(bins, -1);
    std::uniform_int_distribution<int> length(1, 19);
    int start = 0;
    for (int region = 0; start < bins; ++region) {
        const int end = std::min(bins, start + length(random));
        FillRegion(regionOf.data(), start, end, region);
        std::fill(expectedOf.begin() + start, expectedOf.begin() + end, region);
        start = end;
    }
    regionOf.resize(bins);
    EXPECT_EQ(regionOf, expectedOf);
}

TEST(PhaseVocFloat, RegionsOfAFrameArePeakByPeakSearchesAndFills)
{
    // Frames of one peak, of peaks on neighbouring bins and of many apart by up to
    // two vectors, over frequencies that often tie: each region starts at the first
    // bin closer to its peak than to the one before, and every bin is marked with its
    // own region (bin 0 with the first).
    std::mt19937 random(21);
    std::uniform_int_distribution<int> level(0, 6);
    const int bins = 1024;
    std::vector<double> frequency(bins + kRegionPaddingBins, -1e9);
    for (int k = 0; k < bins; ++k)
        frequency[k] = level(random) * 0.25;
    for (int maxGap : {1, 2, 5, 19}) {
        std::uniform_int_distribution<int> gap(1, maxGap);
        std::vector<int> peaks;
        for (int k = 1 + gap(random); k < bins - 1; k += gap(random))
            peaks.push_back(k);
        for (const int peakCount : {1, static_cast<int>(peaks.size())}) {
            std::vector<int> regionStart(peakCount, -1), regionOf(bins + kRegionPaddingBins, -1);
            FindRegions(frequency.data(), peaks.data(), peakCount, bins, regionStart.data(), regionOf.data());
            std::vector<int> expectedOf(bins, 0);
            for (int q = 0; q < peakCount; ++q) {
                int start = 1;
                if (q > 0) {
                    const double fp = frequency[peaks[q - 1]];
                    const double fq = frequency[peaks[q]];
                    start = peaks[q];
                    for (int j = peaks[q - 1] + 1; j < peaks[q]; ++j)
                        if (std::fabs(frequency[j] - fp) >= std::fabs(frequency[j] - fq)) {
                            start = j;
                            break;
                        }
                }
                ASSERT_EQ(regionStart[q], start) << maxGap << " " << q;
                std::fill(expectedOf.begin() + start, expectedOf.end(), q);
            }
            regionOf.resize(bins);
            EXPECT_EQ(regionOf, expectedOf) << maxGap << " " << peakCount;
        }
    }
}

} // namespace
