/*
 * Runs ramps and sine tones through a pitch-shift stage whose reading speed is set by a ratio, and
 * checks the values, lengths and positions that come out. Apart from the envelope test, the tests
 * build the stage through ConstantShift, which passes on a callback and a pointer to the test's
 * own ratio, so that variable has to live as long as the stage is used. A ramp carries the frame
 * number in its value, so an expected output follows from the ratio alone. The envelope test makes
 * stages directly from points and asks for ratios without reading sound.
 */
#include "LSPVarPitchShift.h"
#include "LSRCVarPitchShift.h"
#include "TempoTestSignals.h"

#include <gtest/gtest.h>

namespace {

// Reads the double at each call, so a later change to the caller's variable changes the ratio the
// stage is given.
double Constant(int, double, void* data)
{
    return *static_cast<double*>(data);
}

// Mono frames whose value is 16 x the frame number.
std::vector<int> Ramp(int frames)
{
    std::vector<int> values(frames);
    for (int f = 0; f < frames; ++f)
        values[f] = 16 * f;
    return values;
}

// Takes the ratio by reference because its address is what gets stored; the settings object itself
// is gone once the function returns.
LSoundSource ConstantShift(LSoundSource& upstream, double& ratio)
{
    LSPVarPitchShift settings;
    settings.callback = &Constant;
    settings.callbackData = &ratio;
    return settings.OpenSource(upstream);
}

TEST(LSRCVarPitchShift, RatioOneGivesTheInputOneFrameEarly)
{
    LSoundSource upstream(new LValuesSource(Ramp(44100), 1));
    double ratio = 1.0;
    LSoundSource stage = ConstantShift(upstream, ratio);
    EXPECT_EQ(stage.GetEndSample(), 44100);
    const std::vector<int> out = ReadAll(stage, 20000, 3000);
    // Output frame k holds input frame k + 1: out[0] is 16 and out[19999] is 320000.
    for (int k = 0; k < 20000; ++k)
        ASSERT_EQ(out[k], 16 * (k + 1)) << k;
}

TEST(LSRCVarPitchShift, EndAndSeekFollowTheRatio)
{
    struct Case {
        double ratio;
        int end;
        int seekTo;
        int upstreamAt;
    };
    // The length is the input length over the ratio, 44100 / 1.5 = 29400, and a seek moves the
    // upstream to the frame times the ratio, 1000 * 0.5 = 500. A negative seek leaves the upstream
    // at 0, while the stage still reports -5.
    const Case cases[] = {{2.0, 22050, 1000, 2000}, {0.5, 88200, 1000, 500}, {1.0, 44100, 0, 0}, {1.5, 29400, -5, 0}};
    for (const Case& c : cases) {
        LSoundSource upstream(new LValuesSource(Ramp(44100), 1));
        double ratio = c.ratio;
        LSoundSource stage = ConstantShift(upstream, ratio);
        EXPECT_EQ(stage.GetEndSample(), c.end) << c.ratio;
        stage.Seek(c.seekTo);
        EXPECT_EQ(upstream.GetPositionSample(), c.upstreamAt) << c.ratio;
        EXPECT_EQ(stage.GetPositionSample(), c.seekTo) << c.ratio;
    }
}

TEST(LSRCVarPitchShift, LinearInputIsInterpolatedExactly)
{
    // Cubic interpolation reproduces a straight line at any fraction.
    LSoundSource upstream(new LValuesSource(Ramp(44100), 1));
    double ratio = 0.75;
    LSoundSource stage = ConstantShift(upstream, ratio);
    const std::vector<int> out = ReadAll(stage, 10000, 8192);
    // Even the first output lies one ratio step into the input, so k = 1 expects 16 * 0.75 * 2 =
    // 24. The tolerance of 1 leaves room for rounding to int.
    for (int k = 1; k < 10000; ++k)
        ASSERT_NEAR(out[k], 16 * 0.75 * (k + 1), 1) << k;
}

TEST(LSRCVarPitchShift, PointEnvelopeInterpolatesAndSteps)
{
    LSoundSource upstream(new LValuesSource(std::vector<int>(441000), 1));
    struct Case {
        int step;
        double at;
        double ratio;
    };
    // The ratio climbs from 1 to 2 over 44100 frames. With a step of 4410 the position first drops
    // to a multiple of the step: 22049 counts as 17640 and gives 1.4, 8819.9 counts as 4410 and
    // gives 1.1. Positions outside the points take the ratio of the nearest one.
    const Case cases[] = {
        {1, 22050, 1.5}, {1, -10, 1.0}, {1, 0, 1.0}, {1, 44100, 2.0}, {1, 90000, 2.0},
        {4410, 22050, 1.5}, {4410, 22049, 1.4}, {4410, 4409, 1.0}, {4410, 8819.9, 1.1},
    };
    for (const Case& c : cases) {
        LSoundSource stage(new LSRCVarPitchShift(upstream, {{0, 1.0}, {44100, 2.0}}, c.step));
        EXPECT_NEAR(LSRCVarPitchShift::GetPitchChangeRatio(0, c.at, stage.Get()), c.ratio, 1e-12)
            << c.step << " " << c.at;
    }
    // One point leaves no segment to interpolate on, so its ratio holds on both sides of frame
    // 500.
    LSoundSource single(new LSRCVarPitchShift(upstream, {{500, 0.8}}, 1));
    EXPECT_EQ(LSRCVarPitchShift::GetPitchChangeRatio(0, 10, single.Get()), 0.8);
    EXPECT_EQ(LSRCVarPitchShift::GetPitchChangeRatio(0, 1000, single.Get()), 0.8);
}

TEST(LSRCVarPitchShift, ReadPastTheEndGivesSilenceAndMovesOn)
{
    LSoundSource upstream(new LValuesSource(Ramp(1000), 1));
    double ratio = 1.0;
    LSoundSource stage = ConstantShift(upstream, ratio);
    stage.Seek(900);
    // The 7s make sure that zeros found later were written by the read.
    std::vector<int> out(300, 7);
    stage.Read(out.data(), 300);
    EXPECT_EQ(out[0], 16 * 901);
    EXPECT_EQ(out[98], 16 * 999);
    for (int k = 100; k < 300; ++k)
        ASSERT_EQ(out[k], 0) << k;
    // Silent frames count too: 900 + 300 = 1200, although the stage ends at 1000.
    EXPECT_EQ(stage.GetPositionSample(), 1200);
}

TEST(LSRCVarPitchShift, LongReadsAtHighRatiosAndHostileRatiosStayInsideTheBuffer)
{
    // 8192 frames at ratio 8 span 65536 input frames, more than one buffer holds.
    std::vector<int> tone = SineValues(100, 44100 * 10, 2);
    LSoundSource upstream(new LValuesSource(tone, 2));
    double ratio = 8.0;
    LSoundSource stage = ConstantShift(upstream, ratio);
    const std::vector<int> out = ReadAll(stage, 8192, 8192);
    // A 100 Hz tone read eight times as fast comes out at 800 Hz.
    EXPECT_NEAR(MeasuredFrequency(out, 2, 0, 0, 8192), 800, 4);

    // A callback that returns nonsense is held to the limits instead of running P
    // backwards or far past the buffer.
    for (double bad : {-3.0, 0.0, 1e12, std::nan("")}) {
        LSoundSource upstream2(new LValuesSource(tone, 2));
        // Both stages point at this one variable, so the first stage would see the bad ratio as
        // well; it is not read again after this.
        ratio = bad;
        LSoundSource hostile = ConstantShift(upstream2, ratio);
        ReadAll(hostile, 10000, 8192);
        EXPECT_GE(static_cast<LSRCVarPitchShift*>(hostile.Get())->GetInputPosition(), 0) << bad;
    }
}

} // namespace
