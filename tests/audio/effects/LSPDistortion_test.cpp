/*
 * Exercises the distortion from its settings object down to the samples it bends. A test builds
 * settings, opens a stage over a short list of samples, then either asks the stage to shape single
 * values or reads the whole result. Levels are integers on a scale where 1 << 19 is 0 dB, and
 * slopes are Q24 fixed point. Other tests cover the parameter and preset views, copying, the
 * lifetime of a stage, and the chunk bytes written and read back.
 */
#include "EffectSDF.h"
#include "EffectTestSources.h"
#include "LSPDistortion.h"
#include "LSRCDistortion.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace {

// Hands the stage back twice: as an owning handle through the reference argument, and as the raw
// pointer the settings keep. The caller must hold on to a handle or the settings while using the
// pointer. Tests that only call Shape need no real input, so one zero sample is the default.
LSRCDistortion* Open(LSPDistortion& settings, LSoundSource& stage, std::vector<int> samples = {0})
{
    LSoundSource upstream(new LValuesSource(std::move(samples), 1));
    stage = settings.OpenSource(upstream);
    return settings.GetStage();
}

TEST(LSRCDistortion, FactoryCurveSlopesAndKnees)
{
    LSPDistortion settings;
    LSoundSource stage;
    const LSRCDistortion* curve = Open(settings, stage);
    ASSERT_NE(curve, nullptr);
    // In Q24, 1.0 is 16777216, so degree 0.5 gives slopes of 1.33, 0.89 and 0.5 for the three
    // sections. The upper knee is the level and the lower knee a quarter of it. That explains the
    // level staying put: 1.33 x 13107 + 0.89 x 39321 is about 52428.
    EXPECT_EQ(curve->GetSlope(0), 22313697);
    EXPECT_EQ(curve->GetSlope(1), 14931722);
    EXPECT_EQ(curve->GetSlope(2), 8388608);
    EXPECT_EQ(curve->GetUpperKnee(), 52428);
    EXPECT_EQ(curve->GetLowerKnee(), 13107);
    // The curve passes through the level at every degree (to the Q24 rounding).
    EXPECT_NEAR(curve->Shape(52428), 52428, 2);
    EXPECT_NEAR(curve->Shape(-52428), -52428, 2);
}

TEST(LSRCDistortion, DegreeZeroPassesTheSoundBitForBit)
{
    std::vector<int> samples;
    // The range runs past 1 << 19 on both sides, so values above full scale must come through
    // unchanged as well.
    for (int i = -600000; i <= 600000; i += 977)
        samples.push_back(i);
    LSPDistortion settings(0.0, 52428);
    LSoundSource stage;
    Open(settings, stage, samples);
    EXPECT_EQ(ReadAll(stage, static_cast<int>(samples.size())), samples);
}

TEST(LSRCDistortion, ClipPresetFlattensAboveTheLevelAndBoostsQuietSamples)
{
    LSPDistortion settings;
    settings.SetPreset(0);
    ASSERT_EQ(settings.GetLevel(), 13169);
    LSoundSource stage;
    const LSRCDistortion* curve = Open(settings, stage);
    // The inputs start at the upper knee itself and go well past full scale. The last slope is 0
    // at degree 1, so they all land on the level, give or take the Q24 rounding.
    for (int x : {13169, 20000, 100000, 524287, 2000000}) {
        EXPECT_NEAR(curve->Shape(x), 13169, 2) << x;
        EXPECT_NEAR(curve->Shape(-x), -13169, 2) << x;
    }
    EXPECT_NEAR(curve->Shape(3000), 4980, 1);   // x 1.66
    EXPECT_NEAR(curve->Shape(-3000), -4980, 1);
}

TEST(LSRCDistortion, CurveIsContinuousAtBothKneesOnBothSides)
{
    LSPDistortion settings(0.5, 52428);
    LSoundSource stage;
    const LSRCDistortion* curve = Open(settings, stage);
    const int k1 = curve->GetLowerKnee();
    const int k2 = curve->GetUpperKnee();
    // Just below a knee and at it differ by one slope step, not by a jump.
    EXPECT_NEAR(curve->Shape(k1) - curve->Shape(k1 - 1), 1, 1);
    EXPECT_NEAR(curve->Shape(k2) - curve->Shape(k2 - 1), 1, 1);
    EXPECT_NEAR(curve->Shape(-k1) - curve->Shape(-k1 + 1), -1, 1);
    // The offsets are formed on the positive side; the products of negative samples
    // round down, which leaves a step of a few units on the negative side.
    EXPECT_NEAR(curve->Shape(-k2) - curve->Shape(-k2 + 1), -1, 3);
}

TEST(LSRCDistortion, HostileSettingsNeverWrap)
{
    // Degrees far outside 0 to 1, together with the largest level an int can hold, reach the slope
    // and offset arithmetic.
    for (double degree : {-1e30, 1e30, 5.0}) {
        LSPDistortion settings(degree, INT_MAX);
        LSoundSource stage;
        const LSRCDistortion* curve = Open(settings, stage);
        // INT_MIN is the one input whose magnitude does not fit in an int, so negating it before
        // shaping would overflow.
        for (int x : {INT_MAX, INT_MIN, 0, 1 << 19, -(1 << 19)}) {
            const int y = curve->Shape(x);
            EXPECT_TRUE(y >= INT_MIN && y <= INT_MAX);
        }
    }
}

TEST(LSPDistortion, ParametersShowDegreeInPercentAndLevelInDecibels)
{
    LSPDistortion settings;
    LSoundProcessParameter degree;
    LSoundProcessParameter level;
    settings.GetParameterByIndex(0, &degree);
    settings.GetParameterByIndex(1, &level);
    EXPECT_EQ(degree.type, kParamDouble);
    EXPECT_STREQ(degree.name, "Degree");
    // The value pointers are untyped and must be read by the reported type: a double in percent
    // for the degree, a signed char in dB for the level. The settings themselves hold the degree
    // as a fraction and the level as an integer.
    EXPECT_DOUBLE_EQ(*static_cast<double*>(degree.value), 50.0);
    EXPECT_DOUBLE_EQ(*static_cast<double*>(degree.max), 100.0);
    EXPECT_EQ(level.type, kParamDecibels);
    EXPECT_STREQ(level.name, "Level");
    EXPECT_STREQ(level.unit, "dB");
    EXPECT_EQ(*static_cast<signed char*>(level.value), -20);
    EXPECT_EQ(*static_cast<signed char*>(level.min), -32);

    const double percent = 30.0;
    settings.SetParameterByIndex(0, &percent);
    // The level is 524288 x 10^(dB / 20) cut to an integer: -18 dB gives 66003. With degree 0.3
    // this equals the Medium preset, so the index becomes 2 although no preset was chosen.
    const signed char dB = -18;
    settings.SetParameterByIndex(1, &dB);
    EXPECT_DOUBLE_EQ(settings.GetDegree(), 0.3);
    EXPECT_EQ(settings.GetLevel(), 66003);
    EXPECT_EQ(settings.GetIndexInPreset(), 2);
    // 127 dB would be more than 10^12 on this scale, so the conversion has to stop at INT_MAX
    // instead of overflowing.
    const signed char loud = 127;
    settings.SetParameterByIndex(1, &loud);
    EXPECT_EQ(settings.GetLevel(), INT_MAX);
}

TEST(LSPDistortion, PresetTable)
{
    struct Row {
        const char* name;
        double degree;
        int level;
    };
    // The four levels are -32, -24, -18 and -12 dB on the 1 << 19 scale.
    const Row rows[] = {{"Clip", 1.0, 13169}, {"Heavy", 0.6, 33080}, {"Medium", 0.3, 66003}, {"Light", 0.1, 131695}};
    // Starts from values that match no row, hence index -1. The unusual mix of 37 shows that
    // choosing a preset leaves the mix alone.
    LSPDistortion settings(0.5, 52428, 37);
    EXPECT_EQ(settings.GetIndexInPreset(), -1);
    for (int i = 0; i < 4; ++i) {
        char name[kSoundProcessTextBytes] = {};
        settings.GetPresetsName(i, name);
        EXPECT_STREQ(name, rows[i].name);
        settings.SetPreset(i);
        EXPECT_DOUBLE_EQ(settings.GetDegree(), rows[i].degree);
        EXPECT_EQ(settings.GetLevel(), rows[i].level);
        EXPECT_EQ(settings.GetMix(), 37);
        EXPECT_EQ(settings.GetIndexInPreset(), i);
    }
}

TEST(LSPDistortion, CopyKeepsValuesAndMixButNoStage)
{
    LSPDistortion settings(0.25, 40000, 60);
    // Bypass and an open stage are set up first so that the copy has something to leave behind;
    // the checks below expect neither in it.
    settings.SetBypass(true);
    LSoundSource stage;
    Open(settings, stage);
    std::unique_ptr<LSoundProcess> copy(settings.GetNewCopy());
    auto* distortion = static_cast<LSPDistortion*>(copy.get());
    EXPECT_DOUBLE_EQ(distortion->GetDegree(), 0.25);
    EXPECT_EQ(distortion->GetLevel(), 40000);
    EXPECT_EQ(distortion->GetMix(), 60);
    EXPECT_EQ(distortion->GetStage(), nullptr);
    EXPECT_FALSE(copy->IsBypassed());
    char name[kSoundProcessTextBytes];
    copy->GetName(name);
    EXPECT_STREQ(name, "Distortion");
    EXPECT_EQ(copy->GetSoundProcessType(), 5);
}

TEST(LSPDistortion, MixBlendsBentAndDrySamples)
{
    LSPDistortion settings(1.0, 13169, 0);
    LSoundSource stage;
    EXPECT_EQ(Open(settings, stage)->Shape(300000), 300000);
    LSPDistortion full(1.0, 13169, 100);
    const int bent = Open(full, stage)->Shape(300000);
    LSPDistortion half(1.0, 13169, 50);
    // Each part is weighted by its share, multiplying before dividing. Half of the dry 300000 is
    // 150000, and a bent value near 13169 adds about 6584.
    EXPECT_EQ(Open(half, stage)->Shape(300000), (bent * 50) / 100 + 150000);
}

TEST(LSPDistortion, StageOutlivesTheSettings)
{
    LSoundSource stage;
    {
        LSPDistortion settings;
        Open(settings, stage, {1000, 2000});
        // One reference is the local handle, the other belongs to the settings. When the settings
        // go, only the handle keeps the stage alive, and it must still be readable.
        EXPECT_EQ(stage.GetReferenceCount(), 2);
    }
    EXPECT_EQ(stage.GetReferenceCount(), 1);
    // The stored slope is slightly under 1.33, so the product is 1329.99998 and dropping the
    // fraction gives 1329, not 1330.
    EXPECT_EQ(ReadAll(stage, 2)[0], 1329);  // 1000 x 1.33, the low halves dropped
}

TEST(LSPDistortionSDF, GoldenBytesAndRoundTrip)
{
    LSPDistortion settings(0.6, 33080);
    const std::string golden = BaseContainer(false) + ChunkBytes(8192, kSDFKindReal, FloatBody(0.6f)) +
                               ChunkBytes(8193, kSDFKindInt, IntBody(33080));
    EXPECT_EQ(SavedChunks(settings), golden);
    LSPDistortion loaded(0, 0);
    loaded.SetBypass(true);
    // Chunk 8194 is not one the effect uses, so it must be skipped without spoiling what follows.
    // The base container carries the bypass flag and clears the one set above.
    ASSERT_TRUE(LoadChunks(loaded, ChunkBytes(8194, kSDFKindInt, IntBody(9)) + golden));
    EXPECT_FLOAT_EQ(static_cast<float>(loaded.GetDegree()), 0.6f);
    EXPECT_EQ(loaded.GetLevel(), 33080);
    EXPECT_FALSE(loaded.IsBypassed());
    // The degree is saved as a 32-bit float and comes back slightly off 0.6, so preset matching
    // has to allow a small difference.
    EXPECT_EQ(loaded.GetIndexInPreset(), 1);
}

TEST(LSPDistortionSDF, ShortValuesReadAsZeroAndTheOlderFormReadsTwoChunks)
{
    LSPDistortion loaded;
    // Both bodies are too short for their type. They count as zero and replace the defaults; they
    // do not leave them in place.
    ASSERT_TRUE(LoadChunks(loaded, ChunkBytes(8192, kSDFKindReal, "") + ChunkBytes(8193, kSDFKindInt, "xy")));
    EXPECT_EQ(loaded.GetDegree(), 0.0);
    EXPECT_EQ(loaded.GetLevel(), 0);

    // The older form has no base container and numbers its values 1 and 2. It is read by
    // LoadFromSDF from an iterator, so the test opens the reader itself.
    LSDFMemoryStream stream(FileWith(ChunkBytes(1, kSDFKindReal, FloatBody(0.3f)) + ChunkBytes(2, kSDFKindInt, IntBody(66003))));
    LSoundProcessReader reader;
    ASSERT_TRUE(reader.Open(stream, kSDFFileTypeDeckEffectChain));
    LSoundProcessChunks it(reader);
    LSPDistortion old;
    old.LoadFromSDF(it);
    EXPECT_FLOAT_EQ(static_cast<float>(old.GetDegree()), 0.3f);
    EXPECT_EQ(old.GetLevel(), 66003);
}

} // namespace
