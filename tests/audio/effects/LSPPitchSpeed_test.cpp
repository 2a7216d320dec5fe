/*
 * Checks two effects that share one ratio setting. LSPPitchSpeed resamples, so pitch and length
 * change together, while LSPPitch runs a phase vocoder that moves the pitch and keeps the length.
 * The sound tests feed sines through an opened stage and measure the frequency that comes out. The
 * others cover ratios at the edges, positions after a seek, the parameter record and the saved
 * chunk, which either class can read.
 */
#include "EffectSDF.h"
#include "LSPPitch.h"
#include "LSPPitchSpeed.h"
#include "LSRCConvertRate.h"
#include "LSRCPhaseVoc.h"
#include "LSRCPitchSpeed.h"
#include "TempoTestSignals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

TEST(LSPPitchSpeed, SpeedAndPitchChangeTogether)
{
    for (double ratio : {0.5, 0.8, 0.9, 1.1, 1.25, 1.5, 2.0}) {
        LSoundSource upstream(new LValuesSource(SineValues(500, 44100 * 2, 2), 2));
        LSPPitchSpeed varispeed(ratio);
        LSoundSource stage = varispeed.OpenSource(upstream);
        EXPECT_EQ(stage.GetSampleRate(), 44100);
        // The conversion aims at a whole rate but the stage still reports 44100. Ratio 1.25 gives
        // 35280, so 88200 frames become 70560 and 500 Hz becomes 625 Hz. The expected values use
        // the cut rate, not the ratio itself.
        const int expectedRate = static_cast<int>(44100 / ratio);
        EXPECT_NEAR(stage.GetEndSample(), 88200.0 * expectedRate / 44100, 1) << ratio;
        const std::vector<int> out = ReadAll(stage, stage.GetEndSample());
        // 2000 frames at each end are left out, so that the edges of the sound do not disturb the
        // measurement.
        const double measured = MeasuredFrequency(out, 2, 1, 2000, stage.GetEndSample() - 2000);
        EXPECT_NEAR(measured, 500 * 44100.0 / expectedRate, 500 * ratio * 0.005) << ratio;
    }
}

TEST(LSPPitchSpeed, EdgeRatios)
{
    LSoundSource upstream(new LValuesSource(std::vector<int>(441000), 1));
    LSPPitchSpeed unity(1.0);
    LSoundSource same = unity.OpenSource(upstream);
    auto* stage = dynamic_cast<LSRCPitchSpeed*>(same.Get());
    ASSERT_NE(stage, nullptr);
    // Ratio 1 still gets a stage of its own, but that stage sits directly on the given source with
    // no converter between them.
    EXPECT_TRUE(stage->GetUpstream().IsSameNode(upstream));

    // 40090 Hz: 441000 frames become 400900 (the converter approximates a ratio this
    // fine to within 0.00001).
    LSPPitchSpeed faster(1.1);
    EXPECT_NEAR(faster.OpenSource(upstream).GetEndSample(), 400900, 400900 * 0.00003);

    LSPPitchSpeed tooSlow(0.05);
    LSoundSource slow = tooSlow.OpenSource(upstream);
    // Read after opening, because opening is where a ratio could change. LSPPitchSpeed only
    // computes with 0.1 and keeps the 0.05 it was given, whereas LSPPitch below writes the held
    // value back into its setting.
    EXPECT_EQ(tooSlow.GetRatio(), 0.05);
    EXPECT_EQ(slow.GetEndSample(), 4410000);  // as ratio 0.1

    LSPPitch shifter(0.05);
    shifter.OpenSource(upstream);
    EXPECT_EQ(shifter.GetRatio(), 0.1);

    LSoundSource broken;
    EXPECT_EQ(LSPPitchSpeed(1.2).OpenSource(broken).GetStatus(), kSoundStatusUpstreamError);
}

TEST(LSPPitchSpeed, PositionsCountResampledFrames)
{
    struct Case {
        double ratio;
        int seekTo;
        int upstreamSeek;
    };
    // A stage position times the ratio gives the upstream position: 8000 * 1.25 = 10000.
    const Case cases[] = {{2.0, 1000, 2000}, {0.5, 1000, 500}, {1.25, 8000, 10000}};
    for (const Case& c : cases) {
        auto* node = new SeekLogSource(std::vector<int>(441000), 1);
        LSoundSource upstream(node);
        LSPPitchSpeed varispeed(c.ratio);
        LSoundSource stage = varispeed.OpenSource(upstream);
        // Drops the seeks logged while opening, so that the first entry left belongs to the seek
        // under test.
        node->seeks.clear();
        stage.Seek(c.seekTo);
        // Must stop the test here, because front() on an empty vector is undefined.
        ASSERT_FALSE(node->seeks.empty());
        EXPECT_NEAR(node->seeks.front(), c.upstreamSeek, 40) << c.ratio;  // less the filter's history
        EXPECT_EQ(stage.GetPositionSample(), c.seekTo) << c.ratio;
    }
}

TEST(LSPPitch, PitchChangesAndLengthStays)
{
    for (double ratio : {0.8, 1.25, 1.5}) {
        LSoundSource upstream(new LValuesSource(SineValues(600, 44100 * 2, 1), 1));
        LSPPitch shifter(ratio);
        LSoundSource stage = shifter.OpenSource(upstream);
        ASSERT_NE(dynamic_cast<LSRCPhaseVoc*>(stage.Get()), nullptr);
        // The length may differ by 0.1 %, about 88 frames, for each of the ratios.
        EXPECT_NEAR(stage.GetEndSample(), 88200, 88200 * 0.001) << ratio;
        const std::vector<int> out = ReadAll(stage, stage.GetEndSample());
        EXPECT_NEAR(MeasuredFrequency(out, 1, 0, 4096, stage.GetEndSample() - 4096), 600 * ratio, 600 * ratio * 0.005)
            << ratio;
    }
}

TEST(LSPPitchSpeed, DescribesOneRatioParameter)
{
    struct Case {
        std::unique_ptr<LSPPitchSpeed> effect;
        const char* name;
        double minimum;
        int type;
    };
    // The cases stand in an array because a unique_ptr cannot be copied out of an initializer
    // list. The first minimum is the float 0.1 widened to double, so a plain 0.1 would fail the
    // exact comparison.
    Case cases[2] = {{std::make_unique<LSPPitchSpeed>(1.3), "Pitch", 0.10000000149011612, 13},
                     {std::make_unique<LSPPitch>(1.3), "Pitch Shift", 0.6, 14}};
    for (Case& c : cases) {
        char text[kSoundProcessTextBytes];
        c.effect->GetName(text);
        // Both effects give the same name, so only the type number and the parameter tell them
        // apart.
        EXPECT_STREQ(text, "Pitch Shifter");
        EXPECT_EQ(c.effect->GetSoundProcessType(), c.type);
        EXPECT_EQ(c.effect->GetNumParameters(), 1);
        LSoundProcessParameter parameter;
        c.effect->GetParameterByIndex(0, &parameter);
        EXPECT_EQ(parameter.type, kParamDouble);
        EXPECT_EQ(parameter.size, 8);
        EXPECT_STREQ(parameter.name, c.name);
        EXPECT_STREQ(parameter.unit, "");
        EXPECT_EQ(*static_cast<double*>(parameter.min), c.minimum);
        EXPECT_EQ(*static_cast<double*>(parameter.max), 2.0);
        EXPECT_EQ(*static_cast<double*>(parameter.value), 1.3);

        LSoundProcessParameter untouched;
        c.effect->GetParameterByIndex(1, &untouched);
        // An index past the last parameter leaves the record as it was constructed, with a null
        // value.
        EXPECT_EQ(untouched.value, nullptr);

        const double ratio = 0.7;
        c.effect->SetParameterByIndex(0, &ratio);
        c.effect->SetParameterByIndex(1, &ratio);
        EXPECT_EQ(c.effect->GetRatio(), 0.7);
        c.effect->SetBypass(true);
        std::unique_ptr<LSoundProcess> copy(c.effect->GetNewCopy());
        // The copy is made through a base pointer and must still be of the derived type.
        EXPECT_EQ(copy->GetSoundProcessType(), c.type);
        EXPECT_FALSE(copy->IsBypassed());
        EXPECT_EQ(static_cast<LSPPitchSpeed*>(copy.get())->GetRatio(), 0.7);
    }
}

TEST(LSPPitchSpeed, RatioTravelsAsASingleFloat)
{
    LSPPitchSpeed saved(1.1);
    saved.SetBypass(true);
    const std::string chunks = SavedChunks(saved);
    // The ratio is a double in memory but is saved as a float, so precision is lost on the way.
    EXPECT_EQ(chunks, BaseContainer(true) + ChunkBytes(8192, kSDFKindReal, FloatBody(1.1f)));
    LSPPitch loaded(1.0);
    ASSERT_TRUE(LoadChunks(loaded, chunks));
    // This is 1.1 rounded to float and widened again. Comparing with 1.1 itself would fail.
    EXPECT_EQ(loaded.GetRatio(), 1.100000023841858);
    EXPECT_TRUE(loaded.IsBypassed());
}

TEST(LSPPitchSpeed, DamagedChunksKeepTheRatio)
{
    const std::string cases[] = {
        ChunkBytes(8192, kSDFKindReal, "ab"),                               // short body
        ChunkBytes(9000, kSDFKindInt, IntBody(5)) + BaseContainer(false),    // unknown chunk only
        ChunkBytes(kSoundProcessBaseContainerId, kSDFKindContainer, "xyz"),  // broken container
    };
    for (const std::string& chunks : cases) {
        LSPPitchSpeed effect(1.25);
        // The result of the load is left aside, since only the ratio matters here. A short body
        // keeps 1.25, unlike the gain and filter effects, where it loads as zero.
        LoadChunks(effect, chunks);
        EXPECT_EQ(effect.GetRatio(), 1.25);
    }
}

} // namespace
