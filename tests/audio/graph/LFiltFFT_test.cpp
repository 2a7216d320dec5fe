/*
 * Checks LFiltFFT, a block-based FIR filter on integer samples, against a plain double-precision
 * convolution that serves as the reference. Seeded generators supply the samples and taps, so a
 * failure repeats with the same data. The Filter helper sets order, block size and coefficients in
 * that order, then feeds a stream through in pieces. The filter keeps its history between calls,
 * so tests that need a zero history build a new one. Results that pass through an FFT may differ
 * from the reference by one, while those compared between two filter runs must be equal.
 */
#include "LFiltFFT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<int> RandomSamples(size_t count, unsigned seed, int amplitude = 0x7FFF0)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(-amplitude, amplitude);
    std::vector<int> samples(count);
    for (int& s : samples)
        s = value(random);
    return samples;
}

std::vector<double> RandomTaps(size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    // A deviation of 1/sqrt(count) makes the squared taps add up to about 1, so the output stays
    // near the input's level whatever the number of taps.
    std::normal_distribution<double> value(0.0, 1.0 / std::sqrt(static_cast<double>(count)));
    std::vector<double> taps(count);
    for (double& t : taps)
        t = value(random);
    return taps;
}

// y[n] = sum over t of taps[t] x[n - t], history before the stream zero.
int DirectConvolutionAt(const std::vector<int>& in, const std::vector<double>& taps, size_t n)
{
    double sum = 0;
    // Stopping at t = n leaves out the samples before the stream, which count as zero, and keeps n
    // - t from wrapping below zero.
    for (size_t t = 0; t < taps.size() && t <= n; ++t)
        sum += taps[t] * in[n - t];
    // The cast truncates toward zero, one reason the comparisons with this reference allow a
    // difference of one.
    return static_cast<int>(sum);
}

std::vector<int> DirectConvolution(const std::vector<int>& in, const std::vector<double>& taps)
{
    std::vector<int> out(in.size());
    for (size_t n = 0; n < in.size(); ++n)
        out[n] = DirectConvolutionAt(in, taps, n);
    return out;
}

struct Filter {
    LFiltFFT filter;
    Filter(const std::vector<double>& taps, unsigned long blockSize)
    {
        filter.SetOrder(static_cast<int>(taps.size()) - 1);
        filter.SetBlkSize(blockSize);
        // SetCoeff takes the order, one less than the number of taps, as SetOrder does: 256 taps
        // pass 255.
        filter.SetCoeff(taps.data(), taps.size() - 1);
    }
    std::vector<int> Run(const std::vector<int>& in, size_t piece = 1000)
    {
        std::vector<int> out(in.size());
        for (size_t at = 0; at < in.size(); at += piece) {
            // The last piece may be shorter: 3000 samples in pieces of 7 end with one of 4.
            const int count = static_cast<int>(std::min(piece, in.size() - at));
            filter.ApplyFilter(out.data() + at, in.data() + at, count, 1);
        }
        return out;
    }
};

void ExpectWithinOne(const std::vector<int>& actual, const std::vector<int>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    // Widening to long before subtracting keeps the difference of two far-apart ints from
    // overflowing.
    for (size_t i = 0; i < actual.size(); ++i)
        ASSERT_LE(std::abs(static_cast<long>(actual[i]) - expected[i]), 1) << "sample " << i;
}

std::vector<double> SingleTap(size_t count, size_t at)
{
    std::vector<double> taps(count, 0.0);
    taps[at] = 1.0;
    return taps;
}

TEST(FiltFFT, SetUpSplitsTheTapsIntoBlocks)
{
    LFiltFFT filter;
    filter.SetOrder(4094);
    filter.SetBlkSize(128);
    EXPECT_EQ(filter.GetBlockSize(), 128u);
    // Order 4094 means 4095 taps, and 4095 / 128 rounded up is 32 blocks, the last one short by a
    // tap.
    EXPECT_EQ(filter.GetBlockCount(), 32);
}

TEST(FiltFFT, TapInTheDirectBlockDelaysExactly)
{
    // Tap 5 lies in the first block of 128, which is convolved directly, so equality is exact
    // here.
    Filter f(SingleTap(256, 5), 128);
    const std::vector<int> in = RandomSamples(2000, 1);
    const std::vector<int> out = f.Run(in);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ(out[i], i < 5 ? 0 : in[i - 5]) << i;
}

TEST(FiltFFT, TapInAnFFTBlockDelaysWithinOne)
{
    // Tap 200 falls in the second block, at offset 72, and so goes through the FFT, whose rounding
    // the tolerance of one covers.
    Filter f(SingleTap(256, 200), 128);
    const std::vector<int> in = RandomSamples(2000, 2);
    const std::vector<int> out = f.Run(in);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_LE(std::abs(out[i] - (i < 200 ? 0 : in[i - 200])), 1) << i;
}

TEST(FiltFFT, OutputDoesNotDependOnPieceSizes)
{
    const std::vector<double> taps = RandomTaps(600, 3);
    const std::vector<int> in = RandomSamples(3000, 4);
    // Each run gets a new Filter, as history left by an earlier run would change the first 599
    // outputs.
    const std::vector<int> whole = Filter(taps, 64).Run(in, 3000);
    EXPECT_EQ(Filter(taps, 64).Run(in, 1), whole);
    EXPECT_EQ(Filter(taps, 64).Run(in, 7), whole);
    EXPECT_EQ(Filter(taps, 64).Run(in, 1000), whole);
}

struct ConvolutionCase {
    size_t taps;
    unsigned long blockSize;
    size_t checkEvery;  // compare every sample of a block's first 8 and last 8, and every nth
};

class FiltFFTAgainstDirect : public testing::TestWithParam<ConvolutionCase> {};

TEST_P(FiltFFTAgainstDirect, MatchesDirectConvolution)
{
    const ConvolutionCase& c = GetParam();
    const std::vector<double> taps = RandomTaps(c.taps, static_cast<unsigned>(c.taps));
    // The stream outlasts the taps by at least 1024 samples, so the full history is in use for a
    // good part of it.
    const std::vector<int> in = RandomSamples(std::max<size_t>(c.taps + 1024, 1500), 5);
    const std::vector<int> out = Filter(taps, c.blockSize).Run(in, 333);
    for (size_t n = 0; n < in.size(); ++n) {
        const size_t inBlock = n % c.blockSize;
        // The reference costs one pass over the taps per sample, so long filters are checked
        // sparsely. With blocks of 128, positions 0 to 7 and 120 to 127 are compared in full, and
        // in between those where n is a multiple of checkEvery. A checkEvery of 1 skips nothing.
        if (inBlock >= 8 && inBlock + 8 < c.blockSize && n % c.checkEvery != 0)
            continue;
        ASSERT_LE(std::abs(static_cast<long>(out[n]) - DirectConvolutionAt(in, taps, n)), 1) << "sample " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, FiltFFTAgainstDirect,
    testing::Values(ConvolutionCase{4095, 128, 11},  // the equaliser's shape: 32 blocks, history of 32
                    ConvolutionCase{700, 128, 1},    // 6 blocks in a history of 8
                    ConvolutionCase{129, 128, 1},    // 2 blocks, the second with one tap
                    ConvolutionCase{100, 128, 1},    // a single block: direct part only
                    ConvolutionCase{128, 128, 1},
                    ConvolutionCase{1, 1, 1}),
    [](const testing::TestParamInfo<ConvolutionCase>& info) {
        // Test names must be unique and alphanumeric, so two cases may not share both taps and
        // block size.
        return "Taps" + std::to_string(info.param.taps) + "Block" + std::to_string(info.param.blockSize);
    });

TEST(FiltFFT, SecondSetCoeffReplacesTheFirstTaps)
{
    const std::vector<double> first = RandomTaps(500, 6);
    const std::vector<double> second = RandomTaps(500, 7);
    Filter reloaded(first, 128);
    // Order and block size stay as the constructor set them; nothing has been filtered yet, so
    // both filters start from zero history.
    reloaded.filter.SetCoeff(second.data(), second.size() - 1);
    const std::vector<int> in = RandomSamples(2000, 8);
    EXPECT_EQ(reloaded.Run(in), Filter(second, 128).Run(in));
}

TEST(FiltFFT, FiltersOneChannelOfAnInterleavedBufferInPlace)
{
    const std::vector<double> taps = RandomTaps(300, 9);
    const std::vector<int> mono = RandomSamples(1000, 10);
    std::vector<int> stereo(2 * mono.size());
    for (size_t i = 0; i < mono.size(); ++i) {
        stereo[2 * i] = -1;
        stereo[2 * i + 1] = mono[i];
    }
    Filter f(taps, 128);
    // The pointers start at the second channel and the step of 2 skips the first; the count is in
    // frames, not ints.
    f.filter.ApplyFilter(stereo.data() + 1, stereo.data() + 1, static_cast<int>(mono.size()), 2);
    const std::vector<int> expected = DirectConvolution(mono, taps);
    for (size_t i = 0; i < mono.size(); ++i) {
        ASSERT_EQ(stereo[2 * i], -1) << "the other channel is untouched";
        ASSERT_LE(std::abs(stereo[2 * i + 1] - expected[i]), 1) << i;
    }
}

TEST(FiltFFT, TapsPastTheOrderAreIgnored)
{
    std::vector<double> taps = RandomTaps(256, 11);
    LFiltFFT filter;
    filter.SetOrder(199);
    filter.SetBlkSize(128);
    // Passes 256 coefficients to a filter of order 199, so the expected output uses just the first
    // 200.
    filter.SetCoeff(taps.data(), 255);
    const std::vector<int> in = RandomSamples(1000, 12);
    std::vector<int> out(in.size());
    filter.ApplyFilter(out.data(), in.data(), static_cast<int>(in.size()), 1);
    taps.resize(200);
    ExpectWithinOne(out, DirectConvolution(in, taps));
}

TEST(FiltFFT, UnsetFilterOutputsSilence)
{
    LFiltFFT filter;
    int samples[3] = {5, 6, 7};
    filter.ApplyFilter(samples, samples, 3, 1);
    // The OR is zero only if all three samples are.
    EXPECT_EQ(samples[0] | samples[1] | samples[2], 0);
}

TEST(FiltFFT, OutputsBeyondThe32BitRangeAreHeld)
{
    std::vector<double> taps(256, 0.0);
    taps[0] = 8192.0;
    Filter f(taps, 128);
    const std::vector<int> in = {0x7FFF0, -0x7FFF0, 3};
    const std::vector<int> out = f.Run(in);
    // 0x7FFF0 * 8192 is 4294836224, beyond the int range, so it is held at the limit instead of
    // wrapping to -131072. The third sample, 3 * 8192 = 24576, shows that the held values do not
    // leak into later output.
    EXPECT_EQ(out, (std::vector<int>{0x7FFFFFFF, -0x7FFFFFFF - 1, 24576}));
}

} // namespace
