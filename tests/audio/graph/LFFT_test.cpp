/*
 * Checks the double-precision transforms, the frame that holds their data and the window shapes
 * against values worked out independently. Random signals go through a transform in place and are
 * compared with a long-double DFT, with another order of the same transform, or with the result on
 * another vector path. The scaling matters throughout: DoFFT divides by N, while the inverses and
 * the bit-reversed forward transform do not. The path test changes a cap that outlasts each call,
 * so it sets the cap before each group of runs and raises it again at the end.
 */
#include "LFFT.h"
#include "LFFTFrame.h"
#include "LFFTWindow.h"
#include "LVectorPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

namespace {

// Holds a complex signal as two arrays of equal length, the layout the transforms take. It serves
// for input samples as well as for bins.
struct Spectrum {
    std::vector<double> re;
    std::vector<double> im;
};

Spectrum RandomSignal(unsigned long n, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    Spectrum s{std::vector<double>(n), std::vector<double>(n)};
    for (unsigned long i = 0; i < n; ++i) {
        s.re[i] = value(random);
        s.im[i] = value(random);
    }
    return s;
}

// The transform written out in long double at the given bins: sign -1 forward
// (scaled by 1/N), +1 inverse (unscaled).
Spectrum ReferenceDft(const Spectrum& x, int sign, const std::vector<unsigned long>& bins)
{
    const unsigned long n = x.re.size();
    std::vector<long double> c(n), s(n);
    // One turn of the circle is tabulated in N steps, with the sign of the transform folded into
    // the sine.
    for (unsigned long k = 0; k < n; ++k) {
        const long double angle = 2.0L * std::numbers::pi_v<long double> * k / n;
        c[k] = std::cos(angle);
        s[k] = sign * std::sin(angle);
    }
    Spectrum out{std::vector<double>(bins.size()), std::vector<double>(bins.size())};
    for (size_t b = 0; b < bins.size(); ++b) {
        const unsigned long k = bins[b];
        long double re = 0, im = 0;
        for (unsigned long t = 0; t < n; ++t) {
            // Whole turns drop out of the angle, so the table index is the product modulo N: with
            // n = 8, t = 3 and k = 5 it is 15 % 8 = 7. This also keeps the angle small, where sine
            // and cosine are most exact.
            const unsigned long at = (t * k) % n;
            re += x.re[t] * c[at] - x.im[t] * s[at];
            im += x.re[t] * s[at] + x.im[t] * c[at];
        }
        const long double scale = sign < 0 ? 1.0L / n : 1.0L;
        out.re[b] = static_cast<double>(re * scale);
        out.im[b] = static_cast<double>(im * scale);
    }
    return out;
}

// Every bin up to 512 points; above that the edges, the middle and 96 bins spread
// over the spectrum (a full long-double DFT of 4096 points is slow under the sanitizers).
std::vector<unsigned long> BinsToCheck(unsigned long n)
{
    std::vector<unsigned long> bins;
    if (n <= 512) {
        for (unsigned long k = 0; k < n; ++k)
            bins.push_back(k);
        return bins;
    }
    bins = {0, 1, 2, n / 4, n / 2 - 1, n / 2, n / 2 + 1, n - 2, n - 1};
    // Seeding with n picks the same bins on each call for a size. A bin may appear twice, which
    // costs time but does no harm.
    std::mt19937 random(static_cast<unsigned>(n));
    std::uniform_int_distribution<unsigned long> bin(0, n - 1);
    for (int i = 0; i < 96; ++i)
        bins.push_back(bin(random));
    return bins;
}

// Picks bins out of a full spectrum in the order of the list, so that entry i lines up with entry
// i of a ReferenceDft made from the same list.
Spectrum AtBins(const Spectrum& full, const std::vector<unsigned long>& bins)
{
    Spectrum out;
    for (unsigned long k : bins) {
        out.re.push_back(full.re[k]);
        out.im.push_back(full.im[k]);
    }
    return out;
}

// Up to 512 points the result covers the whole spectrum in natural order and can be compared
// directly with a transform's output. Above that it holds selected bins, and the other side must
// go through AtBins with the same list.
Spectrum ReferenceDft(const Spectrum& x, int sign)
{
    return ReferenceDft(x, sign, BinsToCheck(x.re.size()));
}

// Takes the largest difference over real and imaginary parts separately, not the complex
// magnitude. The length comes from a, so b must be at least as long.
double MaxDifference(const Spectrum& a, const Spectrum& b)
{
    double worst = 0;
    for (size_t i = 0; i < a.re.size(); ++i)
        worst = std::max({worst, std::abs(a.re[i] - b.re[i]), std::abs(a.im[i] - b.im[i])});
    return worst;
}

TEST(FFTBits, PicksTheSmallestSizeForABlock)
{
    // A block may be up to a third longer than the transform chosen for it: 1024 * 4 / 3 is
    // 1365.3, so 1365 still gets 10 bits and 1366 gets 11. Likewise 10 stays at 8 points and 11
    // moves to 16. Three bits is the least, even for length 0.
    const std::pair<unsigned long, int> cases[] = {{4096, 12}, {1000, 10}, {5, 3},     {0, 3},
                                                   {10, 3},    {11, 4},    {1365, 10}, {1366, 11}};
    for (const auto& [length, bits] : cases)
        EXPECT_EQ(LFFT::GetBits(length), bits) << length;
}

TEST(FFT, ImpulseGivesAFlatSpectrumAndComesBack)
{
    const LFFT fft(3);
    std::vector<double> re(8, 0.0), im(8, 0.0);
    re[0] = 1.0;
    fft.DoFFT(re.data(), im.data());
    for (int k = 0; k < 8; ++k) {
        EXPECT_DOUBLE_EQ(re[k], 1.0 / 8) << k;
        EXPECT_DOUBLE_EQ(im[k], 0.0) << k;
    }
    // The inverse works on the forward result left in the same arrays. It does not scale, so the
    // eight bins of 1/8 add up to 1 at index 0 and cancel elsewhere.
    fft.DoInverseFFT(re.data(), im.data());
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(re[k], k == 0 ? 1.0 : 0.0, 1e-15) << k;
        EXPECT_NEAR(im[k], 0.0, 1e-15) << k;
    }
}

TEST(FFT, ConstantGivesOnlyBinZero)
{
    const LFFT fft(5);
    std::vector<double> re(32, 1.0), im(32, 0.0);
    fft.DoFFT(re.data(), im.data());
    // The 32 ones add up to 32, and the forward scale of 1/32 brings bin 0 back to the mean of the
    // signal.
    EXPECT_NEAR(re[0], 1.0, 1e-15);
    for (int k = 1; k < 32; ++k) {
        EXPECT_NEAR(re[k], 0.0, 1e-15) << k;
        EXPECT_NEAR(im[k], 0.0, 1e-15) << k;
    }
}

TEST(FFT, SingleToneLandsInItsBinWithTheForwardSign)
{
    // x[n] = e^(2 pi i 3 n / 16) is bin 3 (not 13) under X[k] = 1/N sum x e^(-2 pi i n k/N).
    const LFFT fft(4);
    std::vector<double> re(16), im(16);
    for (int t = 0; t < 16; ++t) {
        re[t] = std::cos(2 * std::numbers::pi * 3 * t / 16);
        im[t] = std::sin(2 * std::numbers::pi * 3 * t / 16);
    }
    fft.DoFFT(re.data(), im.data());
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(re[k], k == 3 ? 1.0 : 0.0, 1e-14) << k;
}

// The parameter is the number of bits, not the number of points.
class FFTAgainstDft : public testing::TestWithParam<int> {};

TEST_P(FFTAgainstDft, ForwardAndInverseMatchLongDoubleDft)
{
    const int bits = GetParam();
    const LFFT fft(bits);
    const unsigned long n = fft.GetSize();
    ASSERT_EQ(n, 1ul << bits);
    const Spectrum x = RandomSignal(n, 1234 + bits);

    // The transforms overwrite their input, so each direction gets its own copy and x stays intact
    // for the reference.
    Spectrum forward = x;
    fft.DoFFT(forward.re.data(), forward.im.data());
    // Scaled spectra of uniform noise are about 1/sqrt(N); rounding stays near 1e-16.
    const std::vector<unsigned long> bins = BinsToCheck(n);
    EXPECT_LT(MaxDifference(AtBins(forward, bins), ReferenceDft(x, -1, bins)), 1e-15);

    Spectrum inverse = x;
    fft.DoInverseFFT(inverse.re.data(), inverse.im.data());
    // The unscaled inverse of the same noise has values around sqrt(N), some 64 at 4096 points, so
    // its rounding error is larger and the bound wider than for the scaled forward transform.
    EXPECT_LT(MaxDifference(AtBins(inverse, bins), ReferenceDft(x, +1, bins)), 1e-12);

    fft.DoInverseFFT(forward.re.data(), forward.im.data());
    EXPECT_LT(MaxDifference(forward, x), 1e-14) << "forward then inverse returns the input";
}

INSTANTIATE_TEST_SUITE_P(Sizes256To4096, FFTAgainstDft, testing::Values(8, 9, 10, 11, 12));

TEST(FFT, SmallSizesMatchTheDft)
{
    // Zero bits is a transform of one point, which must return its input. The largest size here is
    // 128 points, so every bin is compared.
    for (int bits = 0; bits <= 7; ++bits) {
        const LFFT fft(bits);
        const Spectrum x = RandomSignal(1ul << bits, 99 + bits);
        Spectrum forward = x;
        fft.DoFFTNoOpt(forward.re.data(), forward.im.data());
        EXPECT_LT(MaxDifference(forward, ReferenceDft(x, -1)), 1e-15) << bits;
    }
}

// Mirrors the lowest bits of an index: 6 is 110 in three bits and becomes 011, which is 3. Being
// separate from the transform's own table, it checks the order independently. With no bits the
// result is 0.
unsigned long ReverseBits(unsigned long i, int bits)
{
    unsigned long r = 0;
    for (int b = 0; b < bits; ++b)
        r |= ((i >> b) & 1ul) << (bits - 1 - b);
    return r;
}

TEST(FFT, BitReversedForwardHoldsEachBinAtItsReversedIndexAndComesBackScaledByN)
{
    // Odd and even counts of stages take different first and last passes.
    for (int bits = 0; bits <= 14; ++bits) {
        const LFFT fft(bits);
        const unsigned long n = fft.GetSize();
        const Spectrum x = RandomSignal(n, 555 + bits);
        Spectrum natural = x;
        fft.DoFFT(natural.re.data(), natural.im.data());
        Spectrum reversed = x;
        fft.DoFFTToBitReversed(reversed.re.data(), reversed.im.data());
        double worst = 0;
        for (unsigned long k = 0; k < n; ++k) {
            const unsigned long at = ReverseBits(k, bits);
            // The bit-reversed forward transform leaves out the 1/N, so its values are divided by
            // n before they are compared with those of DoFFT.
            worst = std::max({worst, std::abs(reversed.re[at] / n - natural.re[k]),
                              std::abs(reversed.im[at] / n - natural.im[k])});
        }
        EXPECT_LT(worst, 1e-15) << bits;

        // This inverse expects the bit-reversed order just produced and returns natural order, so
        // no reordering step is needed between the two. Neither call scales, which leaves the
        // signal N times too large until the division below.
        fft.DoInverseFFTFromBitReversed(reversed.re.data(), reversed.im.data());
        for (unsigned long i = 0; i < n; ++i) {
            reversed.re[i] /= static_cast<double>(n);
            reversed.im[i] /= static_cast<double>(n);
        }
        EXPECT_LT(MaxDifference(reversed, x), 1e-14) << bits;
    }
}

TEST(FFT, InverseToBitReversedHoldsEachValueAtItsReversedIndex)
{
    for (int bits : {3, 4, 9, 12}) {
        const LFFT fft(bits);
        const int n = 1 << bits;
        std::mt19937 random(bits);
        std::uniform_real_distribution<double> value(-1.0, 1.0);
        std::vector<double> re(n), im(n);
        for (int i = 0; i < n; ++i)
            re[i] = value(random), im[i] = value(random);
        std::vector<double> naturalRe = re, naturalIm = im;
        fft.DoInverseFFT(naturalRe.data(), naturalIm.data());
        fft.DoInverseFFTToBitReversed(re.data(), im.data());
        for (int i = 0; i < n; ++i) {
            // The table gives the place where value i was left. Both inverses are unscaled, so the
            // values compare without a factor.
            const unsigned at = fft.GetBitReverse()[i];
            ASSERT_NEAR(re[at], naturalRe[i], 1e-12) << bits << " " << i;
            ASSERT_NEAR(im[at], naturalIm[i], 1e-12) << bits << " " << i;
        }
    }
}

// Every transform on each narrower path the processor has gives the baseline's values
// bit for bit, at every size up to 2^14 points: odd and even counts of stages, and
// sizes below, at and above the blocks the larger transforms are worked in.
TEST(FFT, EveryPathGivesTheBaselineValuesBitForBit)
{
    enum Kind { kForward, kInverse, kToBitReversed, kInverseToBitReversed, kRoundTrip };
    const auto run = [](const LFFT& fft, Kind kind, Spectrum& x) {
        double* re = x.re.data();
        double* im = x.im.data();
        switch (kind) {
        case kForward: fft.DoFFT(re, im); break;
        case kInverse: fft.DoInverseFFT(re, im); break;
        case kToBitReversed: fft.DoFFTToBitReversed(re, im); break;
        case kInverseToBitReversed: fft.DoInverseFFTToBitReversed(re, im); break;
        // The inverse from bit-reversed order needs input in that order, so it is run on the
        // output of the matching forward transform.
        case kRoundTrip:
            fft.DoFFTToBitReversed(re, im);
            fft.DoInverseFFTFromBitReversed(re, im);
            break;
        }
    };
    const LVectorPath widest = ProcessorVectorPath();
    for (int bits = 1; bits <= 14; ++bits) {
        const LFFT fft(bits);
        for (Kind kind : {kForward, kInverse, kToBitReversed, kInverseToBitReversed, kRoundTrip}) {
            const Spectrum input = RandomSignal(fft.GetSize(), 77 + bits);
            // The cap stays in force until it is set again, and the path loop below leaves it at a
            // wider one, so it must return to the baseline for each kind.
            CapVectorPath(LVectorPath::kBaseline);
            Spectrum baseline = input;
            run(fft, kind, baseline);
            for (LVectorPath path : {LVectorPath::kAvx2, LVectorPath::kAvx512}) {
                // Paths wider than the processor has are skipped, as they could not run here. The
                // comparison relies on the enum values rising with the width.
                if (static_cast<int>(path) > static_cast<int>(widest))
                    continue;
                CapVectorPath(path);
                Spectrum x = input;
                run(fft, kind, x);
                EXPECT_EQ(x.re, baseline.re) << VectorPathName(path) << ", " << bits << " bits, kind " << kind;
                EXPECT_EQ(x.im, baseline.im) << VectorPathName(path) << ", " << bits << " bits, kind " << kind;
            }
        }
    }
    // Lifts the cap to the widest path used here, so that tests run later in the same process are
    // not held to a narrower one.
    CapVectorPath(LVectorPath::kAvx512);
}

// The shared transform of a size is one object for every caller, asked for from
// several threads at once, and gives the values of a transform of its own.
TEST(FFT, SharedTransformIsOnePerSizeGivesTheValuesOfItsOwnAndRefusesOtherSizes)
{
    for (int bits = 0; bits <= LFFT::kSharedMaxBits; ++bits) {
        // The vector has its full size before the threads start, and each thread writes its own
        // element, so they need no lock. The values are read after the joins.
        std::vector<const LFFT*> seen(4, nullptr);
        std::vector<std::thread> askers;
        for (std::size_t i = 0; i < seen.size(); ++i)
            askers.emplace_back([&seen, i, bits] { seen[i] = LFFT::Shared(bits); });
        for (std::thread& t : askers)
            t.join();
        ASSERT_NE(seen[0], nullptr) << bits;
        for (const LFFT* fft : seen)
            ASSERT_EQ(fft, seen[0]) << bits;
        ASSERT_EQ(seen[0]->GetBitCount(), bits);
        const LFFT own(bits);
        Spectrum shared = RandomSignal(own.GetSize(), 31 + bits);
        Spectrum mine = shared;
        seen[0]->DoFFTToBitReversed(shared.re.data(), shared.im.data());
        own.DoFFTToBitReversed(mine.re.data(), mine.im.data());
        EXPECT_EQ(shared.re, mine.re) << bits;
        EXPECT_EQ(shared.im, mine.im) << bits;
    }
    // A size it does not keep is refused, not answered with another size.
    for (int bits : { -1, LFFT::kSharedMaxBits + 1, 24, 1000 })
        EXPECT_EQ(LFFT::Shared(bits), nullptr) << bits;
}

TEST(FFTFrame, LoadsOneChannelOfInterleavedSamplesThroughTheWindow)
{
    const LHanningWindow window(4);
    LFFTFrame frame(4);
    // A leftover imaginary value checks that loading real samples clears the imaginary array.
    frame.Im()[2] = 9.0;
    const int stereo[] = {10, 100, 20, 200, 30, 300, 40, 400};
    // The last two arguments are the channel count and the channel index. Channel 1 holds 100,
    // 200, 300, 400, and the window 0, 0.5, 1, 0.5 turns that into 0, 100, 300, 200.
    frame.LoadRealSamples(stereo, 4, window, 2, 1);
    const double expected[] = {0.0, 100.0, 300.0, 200.0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(frame.Re()[i], expected[i], 1e-12) << i;
        EXPECT_EQ(frame.Im()[i], 0.0) << i;
    }

    const double values[] = {2.0, 2.0, 2.0, 2.0};
    frame.LoadRealSamples(values, 4, LRectangularWindow(4));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(frame.Re()[i], 2.0);
}

TEST(FFTFrame, ShiftHalfSwapsTheHalvesOfTheRealArray)
{
    LFFTFrame frame(8);
    for (int i = 0; i < 8; ++i) {
        frame.Re()[i] = i;
        frame.Im()[i] = 10 + i;
    }
    frame.ShiftHalf(8);
    const double expected[] = {4, 5, 6, 7, 0, 1, 2, 3};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(frame.Re()[i], expected[i]);
        EXPECT_EQ(frame.Im()[i], 10 + i) << "imaginary array untouched";
    }
    // Half of one point is nothing, so the call must leave the array as the first shift made it,
    // with 4 in front.
    frame.ShiftHalf(1);
    EXPECT_EQ(frame.Re()[0], 4);
}

TEST(FFTFrame, MirrorTopHalfMakesTheSpectrumOfARealSignal)
{
    LFFTFrame frame(8);
    for (int i = 0; i < 8; ++i) {
        frame.Re()[i] = i + 1;
        frame.Im()[i] = -(i + 1) * 0.5;
    }
    frame.MirrorTopHalf(8);
    // Bins 0 to 4 stay as they are, and each bin above the middle becomes the conjugate of its
    // mirror bin 8 - k: bin 5 takes 4 and +2.0 from bin 3, which holds 4 and -2.0.
    const double re[] = {1, 2, 3, 4, 5, 4, 3, 2};
    const double im[] = {-0.5, -1.0, -1.5, -2.0, -2.5, 2.0, 1.5, 1.0};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(frame.Re()[i], re[i]) << i;
        EXPECT_EQ(frame.Im()[i], im[i]) << i;
    }
}

TEST(FFTWindow, ValuesOfEachShape)
{
    const LHammingWindow hamming(4);
    const LHanningWindow hanning(4);
    const LCosineWindow cosine(3);
    // The Hamming and Hanning shapes span one period over N points, so their peak is at N/2 and
    // the closing low value is left out. The cosine shape reaches zero at both ends, with its peak
    // at the middle of its three points.
    const double hammingValues[] = {0.08, 0.54, 1.0, 0.54};
    const double hanningValues[] = {0.0, 0.5, 1.0, 0.5};
    const double cosineValues[] = {0.0, 1.0, 0.0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(hamming[i], hammingValues[i], 1e-15) << i;
        EXPECT_NEAR(hanning[i], hanningValues[i], 1e-15) << i;
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(cosine[i], cosineValues[i], 1e-15) << i;
    // A single point is both ends of the cosine shape at once, and must come out as a finite 0.
    EXPECT_NEAR(LCosineWindow(1)[0], 0.0, 1e-15);
    EXPECT_EQ(LRectangularWindow(5)[4], 1.0);
    EXPECT_EQ(hamming.GetSize(), 4u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(hamming.GetValues()) % 16, 0u) << "16-byte aligned";
}

} // namespace
