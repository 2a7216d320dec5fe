/*
 * Checks the convolver against answers worked out without a transform: a direct sum over random
 * taps, a pure delay, refused kernels and results an int cannot hold. Each test first gives
 * SetKernel the taps and a transform size in bits, then calls Apply, whose input pointer stands
 * past the history, so that the taps reach back into the frames before it. Random data comes from
 * fixed seeds, which makes a failing case repeatable.
 */
#include "LFFTConvolver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

std::vector<double> RandomTaps(int count, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(-0.2, 0.2);
    std::vector<double> taps(count);
    for (double& t : taps)
        t = value(random);
    return taps;
}

// history + frames interleaved frames of noise at about 2^19.
std::vector<int> RandomSamples(int frames, int channels, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(-(1 << 19), 1 << 19);
    std::vector<int> samples(static_cast<std::size_t>(frames) * channels);
    for (int& s : samples)
        s = value(random);
    return samples;
}

// The convolution written out in long double, truncated toward zero.
std::vector<long double> Direct(const std::vector<double>& taps, const std::vector<int>& in, int history,
                                int frames, int channels)
{
    // The caller supplies history = taps - 1 frames ahead of the first output. At f = 0 the last
    // tap then reads frame 0, so the index cannot go negative.
    std::vector<long double> out(static_cast<std::size_t>(frames) * channels);
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) {
            long double sum = 0;
            for (std::size_t t = 0; t < taps.size(); ++t)
                sum += static_cast<long double>(taps[t]) *
                       in[static_cast<std::size_t>(history + f - static_cast<int>(t)) * channels + c];
            out[static_cast<std::size_t>(f) * channels + c] = sum;
        }
    return out;
}

struct Case {
    int taps;
    int bits;
    int frames;
    int channels;
};

TEST(FFTConvolver, MatchesTheDirectConvolutionWithinOneOnEveryChannel)
{
    // One transform, several with a short last one, an odd channel left alone in its
    // transform, taps filling a transform but one hop, and a transform larger than the
    // shared ones, which the convolver makes for itself.
    const Case cases[] = {{100, 8, 150, 2},    {300, 9, 1000, 2}, {64, 7, 257, 1},   {200, 9, 700, 3},
                          {255, 8, 40, 2},     {4094, 14, 8192, 2}, {100, LFFT::kSharedMaxBits + 1, 300, 2}};
    for (const Case& k : cases) {
        const std::vector<double> taps = RandomTaps(k.taps, k.taps + k.bits);
        const int history = k.taps - 1;
        const std::vector<int> in = RandomSamples(history + k.frames, k.channels, k.frames);
        LFFTConvolver convolver;
        ASSERT_TRUE(convolver.SetKernel(taps.data(), k.taps, k.bits));
        // The hop is the number of new frames one transform yields once the history has taken its
        // taps - 1 points: 256 - 100 + 1 = 157 for the first case, which covers its 150 frames at
        // once. The second case has a hop of 213, so 1000 frames take four full hops and one of
        // 148.
        EXPECT_EQ(convolver.GetHop(), (1 << k.bits) - k.taps + 1);
        // The fill value makes frames that Apply leaves unwritten show up as errors, since they
        // would hardly match the expected sums.
        std::vector<int> out(static_cast<std::size_t>(k.frames) * k.channels, 12345);
        convolver.Apply(out.data(), in.data() + static_cast<std::size_t>(history) * k.channels, k.frames, k.channels);
        // The long-double sums are exact enough to decide all but near-integer values.
        const std::vector<long double> expected = Direct(taps, in, history, k.frames, k.channels);
        long double worst = 0;
        for (std::size_t i = 0; i < out.size(); ++i)
            worst = std::max(worst, std::fabs(out[i] - expected[i]));
        // The expected sums keep their fractions while the output is whole numbers, so the error
        // may come close to one but must stay below it.
        EXPECT_LT(worst, 1.0L) << k.taps << " taps, " << k.frames << " frames, " << k.channels << " channels";
    }
}

TEST(FFTConvolver, UnitTapDelaysTheInputAndHistoryFeedsTheFirstOutputs)
{
    std::vector<double> taps(200, 0.0);
    // With a single tap of 1 at index 150, output f is simply input f - 150. The first 150 outputs
    // therefore come from the history alone: output 0 is in[199 - 150] = in[49].
    taps[150] = 1.0;
    LFFTConvolver convolver;
    ASSERT_TRUE(convolver.SetKernel(taps.data(), 200, 9));
    const int history = 199;
    const int frames = 900;  // three transforms
    std::vector<int> in(history + frames);
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<int>(i * 977 % 2001) - 1000;
    std::vector<int> out(frames);
    convolver.Apply(out.data(), in.data() + history, frames, 1);
    for (int f = 0; f < frames; ++f)
        EXPECT_NEAR(out[f], in[history + f - 150], 1) << f;
}

TEST(FFTConvolver, RefusesKernelsItCannotHold)
{
    const std::vector<double> taps(300, 0.1);
    LFFTConvolver convolver;
    EXPECT_FALSE(convolver.SetKernel(taps.data(), 300, 8)) << "more taps than points";
    EXPECT_FALSE(convolver.SetKernel(taps.data(), 0, 8));
    EXPECT_FALSE(convolver.SetKernel(taps.data(), 10, 0)) << "no room for history and output";
    // A refused kernel leaves the convolver without taps, which is the state the Apply call below
    // depends on.
    EXPECT_EQ(convolver.GetTapCount(), 0);
    // Without a kernel nothing is written.
    const std::vector<int> in(400, 7);
    std::vector<int> out(100, -1);
    convolver.Apply(out.data(), in.data() + 300, 100, 1);
    EXPECT_EQ(out, std::vector<int>(100, -1));
}

TEST(FFTConvolver, OutOfRangeAndNonNumberResultsAreHeldNotWrapped)
{
    const int tapCount = 4;
    LFFTConvolver convolver;
    // A tap of 1e6 on a sample of 2^20 gives about 1e12, far beyond the range of int, so the
    // result must stop at the limit of its own sign.
    const double huge[tapCount] = {1e6, 0, 0, 0};
    ASSERT_TRUE(convolver.SetKernel(huge, tapCount, 4));
    const std::vector<int> in = {0, 0, 0, 1 << 20, -(1 << 20), 0};
    std::vector<int> out(3);
    convolver.Apply(out.data(), in.data() + 3, 3, 1);
    EXPECT_EQ(out[0], std::numeric_limits<int>::max());
    EXPECT_EQ(out[1], std::numeric_limits<int>::min());

    // The same convolver takes a second kernel, which replaces the first. SetKernel accepts the
    // NaN, and all three outputs must become 0, overwriting the limits left in out by the previous
    // call.
    const double nan[tapCount] = {std::nan(""), 0, 0, 0};
    ASSERT_TRUE(convolver.SetKernel(nan, tapCount, 4));
    convolver.Apply(out.data(), in.data() + 3, 3, 1);
    EXPECT_EQ(out, std::vector<int>(3, 0));
}

} // namespace
