/*
 * Checks the equaliser by feeding known samples through a stage opened from an LSPEq curve and
 * comparing what comes out. Noise and Shape supply the input and the curve, Open joins them into a
 * stage, and ReadAll pulls the result in blocks of a chosen size. A flat curve has to return its
 * input exactly, while the shaped one is judged by impulse position, transform bins and tone
 * levels. Other tests cover seeks, read sizes, positions, and bad curves or sources.
 */
#include "EffectResponse.h"
#include "EffectTestSources.h"
#include "LFFT.h"
#include "LSPEq.h"
#include "LSRCEq.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr int kRate = 44100;

// Steps a linear congruential generator in unsigned arithmetic, where wraparound is defined, so a
// seed gives the same samples on each run. Results lie between -262144 and 262127, about half of
// the ceiling that Open declares.
std::vector<int> Noise(int count, unsigned seed = 3)
{
    std::vector<int> samples(count);
    for (int& x : samples) {
        seed = seed * 1103515245u + 12345u;
        x = static_cast<int>((seed >> 8) % 0x7FFF0) - 0x40000;
    }
    return samples;
}

// A response with a 12 dB bell at 1 kHz and a -18 dB dip at 8 kHz.
void Shape(LSPEq& eq)
{
    // The curve holds percent, so 0 dB is stored as 100. The two shapes barely meet: at 1 kHz the
    // dip takes away less than 0.0001 dB.
    for (int k = 0; k < LSPEq::kCurvePoints; ++k) {
        const double f = k * static_cast<double>(kRate) / LSPEq::kTransformPoints;
        const double dB = 12 * std::exp(-std::pow((f - 1000) / 300, 2)) - 18 * std::exp(-std::pow((f - 8000) / 2000, 2));
        eq.curve[k] = LSPEq::PercentFromDecibels(dB);
    }
}

// The local handle to the source goes away on return, so the stage has to keep the source alive
// for the caller.
LSoundSource Open(LSPEq& eq, const std::vector<int>& samples, int channels)
{
    LSoundSource upstream(new LValuesSource(samples, static_cast<unsigned char>(channels), 0x7FFF0, kRate));
    return eq.OpenSource(upstream);
}

TEST(LSRCEq, FlatCurveKernelIsOneCentreTap)
{
    LSPEq flat;
    LSoundSource stage = Open(flat, {0}, 1);
    // The kernel belongs to the stage and is read while the stage still lives.
    const double* kernel = static_cast<LSRCEq*>(stage.Get())->GetKernel();
    for (int n = 0; n < LSRCEq::kTaps; ++n)
        EXPECT_NEAR(kernel[n], n == LSRCEq::kCentreTap ? 1.0 : 0.0, 1e-12) << n;
}

TEST(LSRCEq, FlatCurvePassesTheSoundAlignedFromTheFirstFrameAndAfterSeeks)
{
    const std::vector<int> in = Noise(2 * 30000);
    LSPEq flat;
    LSoundSource stage = Open(flat, in, 2);
    EXPECT_EQ(stage.GetPositionSample(), 0);
    EXPECT_EQ(ReadAll(stage, 30000, 5000), in);
    // The targets jump forwards and back, so a seek cannot lean on frames left from the read
    // before it. From 29000 the 1000 frames stop exactly at the end of the source.
    for (int at : {12345, 0, 29000, 1, 2047, 20000}) {
        stage.Seek(at);
        EXPECT_EQ(stage.GetPositionSample(), at);
        const std::vector<int> out = ReadAll(stage, 1000, 300);
        EXPECT_EQ(out, std::vector<int>(in.begin() + 2 * at, in.begin() + 2 * (at + 1000))) << at;
        EXPECT_EQ(stage.GetPositionSample(), at + 1000);
    }
}

TEST(LSRCEq, ImpulseComesOutWhereItWentIn)
{
    // 8191, 8192 and 9000 lie around the edge between two 8192-frame reads, and 0 leaves no frame
    // ahead of the impulse.
    for (int at : {0, 100, 8191, 8192, 9000, 20000}) {
        std::vector<int> in(2 * 30000, 0);
        in[2 * at] = 1 << 19;          // left
        in[2 * at + 1] = -(1 << 18);   // right, opposite sign
        LSPEq eq;
        Shape(eq);
        LSoundSource stage = Open(eq, in, 2);
        const std::vector<int> out = ReadAll(stage, 30000, 8192);
        for (int ch = 0; ch < 2; ++ch) {
            // The search goes by magnitude because the right channel's impulse is negative.
            int peak = 0;
            for (int n = 0; n < 30000; ++n)
                if (std::abs(out[2 * n + ch]) > std::abs(out[2 * peak + ch]))
                    peak = n;
            EXPECT_EQ(peak, at) << "impulse at " << at << ", channel " << ch;
            // Linear phase: the response is symmetric around the impulse.
            for (int d = 1; d < 200 && at - d >= 0; ++d)
                EXPECT_NEAR(out[2 * (at - d) + ch], out[2 * (at + d) + ch], 1) << at << " " << d;
        }
    }
}

TEST(LSRCEq, AfterASeekTheOutputIsWhatAnUninterruptedReadGives)
{
    const std::vector<int> in = Noise(2 * 40000, 17);
    LSPEq eq;
    Shape(eq);
    LSoundSource straight = Open(eq, in, 2);
    const std::vector<int> reference = ReadAll(straight, 40000, 8192);
    LSoundSource stage = Open(eq, in, 2);
    // Puts the stage in mid-stream before the first seek, so that history wrongly kept by Seek
    // would show in the output.
    ReadAll(stage, 777);
    for (int at : {30000, 5000, 1000, 17, 20000}) {
        stage.Seek(at);
        EXPECT_EQ(stage.GetPositionSample(), at);
        const std::vector<int> out = ReadAll(stage, 9000, 4000);
        int worst = 0;
        for (int i = 0; i < 2 * 9000 && 2 * at + i < 2 * 40000; ++i)
            worst = std::max(worst, std::abs(out[i] - reference[2 * at + i]));
        EXPECT_LE(worst, 1) << at;  // only the transforms' rounding differs
    }
}

TEST(LSRCEq, ResponseFollowsTheRequestedCurve)
{
    constexpr int kAt = 10000;
    // A large impulse makes rounding to int negligible: half a unit is about 1.2e-7 of it.
    constexpr double kImpulse = 1 << 22;
    std::vector<int> in(20000, 0);
    in[kAt] = static_cast<int>(kImpulse);
    LSPEq eq;
        Shape(eq);
    LSoundSource stage = Open(eq, in, 1);
    const std::vector<int> out = ReadAll(stage, 20000);
    // The whole impulse response, centred on the impulse, through a 4096-point
    // transform: bin k is the gain at k x rate / 4096.
    LFFT fft(12);
    // The slice covers frames 7952 to 12047. Having the impulse at index 2048 only flips the sign
    // of the odd bins, which the magnitude ignores.
    std::vector<double> re(4096), im(4096, 0.0);
    for (int n = 0; n < 4096; ++n)
        re[n] = out[kAt - 2048 + n] / kImpulse;
    fft.DoFFT(re.data(), im.data());
    double worst = 0;
    // Comparing bin k with curve point k needs kTransformPoints to be 4096 as well. The first and
    // last points are left out.
    for (int k = 1; k < LSPEq::kCurvePoints - 1; ++k) {
        // The factor 4096 undoes the transform's division by its length; without it a gain of 1
        // would read as 1/4096.
        const double measured = 4096 * std::hypot(re[k], im[k]);
        worst = std::max(worst, std::abs(ToDecibels(measured) - ToDecibels(eq.curve[k] / 100)));
    }
    EXPECT_LT(worst, 0.05);
}

TEST(LSRCEq, ShapedCurveGivesItsGainToEachChannelsTone)
{
    constexpr int kFrames = 40000;
    std::vector<int> in(2 * kFrames);
    // Each channel carries the centre tone of a different feature, so swapped or mixed channels
    // would miss both levels. At +12 dB the left tone reaches about 398000, still under 0x7FFF0.
    for (int n = 0; n < kFrames; ++n) {
        in[2 * n] = static_cast<int>(100000 * std::sin(kTwoPiTest * 1000 * n / kRate));
        in[2 * n + 1] = static_cast<int>(100000 * std::sin(kTwoPiTest * 8000 * n / kRate));
    }
    LSPEq eq;
        Shape(eq);
    LSoundSource stage = Open(eq, in, 2);
    const std::vector<int> out = ReadAll(stage, kFrames, 8192);
    // The 22050 frames from 10000 hold whole cycles, 500 at 1 kHz and 4000 at 8 kHz, and stay
    // clear of both ends of the sound.
    EXPECT_NEAR(ToDecibels(ToneAmplitude(out, 2, 0, 1000, kRate, 10000, 22050) /
                           ToneAmplitude(in, 2, 0, 1000, kRate, 10000, 22050)),
                12.0, 0.1);
    EXPECT_NEAR(ToDecibels(ToneAmplitude(out, 2, 1, 8000, kRate, 10000, 22050) /
                           ToneAmplitude(in, 2, 1, 8000, kRate, 10000, 22050)),
                -18.0, 0.1);
}

TEST(LSRCEq, ReadsOfAnySizeGiveTheSameSound)
{
    const std::vector<int> in = Noise(2 * 50000, 11);
    LSPEq eq;
        Shape(eq);
    LSoundSource whole = Open(eq, in, 2);
    std::vector<int> once(2 * 50000);
    whole.Read(once.data(), 50000);  // far more than one block
    EXPECT_EQ(whole.GetPositionSample(), 50000);
    // Equality is exact here, without the allowance of 1 made after a seek, so the way reads are
    // cut must not affect the arithmetic.
    for (int block : {1, 8192, 8193, 20000}) {
        LSoundSource stage = Open(eq, in, 2);
        EXPECT_EQ(ReadAll(stage, 50000, block), once) << block;
    }
}

TEST(LSRCEq, PositionCountsDeliveredFrames)
{
    LSPEq flat;
    LSoundSource stage = Open(flat, Noise(40000), 1);
    std::vector<int> buffer(8192);
    stage.Read(buffer.data(), 8192);
    EXPECT_EQ(stage.GetPositionSample(), 8192);
    stage.Read(buffer.data(), 100);
    EXPECT_EQ(stage.GetPositionSample(), 8292);
    EXPECT_EQ(stage.GetEndSample(), 40000);
}

TEST(LSRCEq, CurveOfNonNumbersStillGivesAFiniteFilter)
{
    LSPEq eq;
    // Point 5 is not a multiple of 3, so the huge value set below does not replace a NaN.
    for (int k = 0; k < LSPEq::kCurvePoints; k += 3)
        eq.curve[k] = std::nan("");
    eq.curve[5] = 1e300;
    LSoundSource stage = Open(eq, Noise(10000), 1);
    const std::vector<int> out = ReadAll(stage, 10000);
    EXPECT_EQ(out.size(), 10000u);
    // A NaN level counts as flat, and levels from 200 dB up share one limit.
    EXPECT_EQ(LSPEq::PercentFromDecibels(std::nan("")), 100.0);
    EXPECT_EQ(LSPEq::PercentFromDecibels(1e9), LSPEq::PercentFromDecibels(200));
}

TEST(LSRCEq, StageTakesTheUpstreamFormatAndErrorStatus)
{
    LSPEq eq;
    // A default-constructed handle stands for a failed upstream. Opening over it still gives a
    // stage, whose status carries the error.
    LSoundSource broken;
    LSoundSource stage = eq.OpenSource(broken);
    EXPECT_EQ(stage.GetStatus(), kSoundStatusUpstreamError);
    LSoundSource good = Open(eq, {0, 0, 0, 0, 0, 0}, 3);
    EXPECT_EQ(good.GetChannels(), 3);
    EXPECT_EQ(good.GetSampleRate(), kRate);
    EXPECT_EQ(good.GetStatus(), kSoundStatusOk);
}

} // namespace
