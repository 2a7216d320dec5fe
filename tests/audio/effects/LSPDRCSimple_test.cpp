/*
 * Checks the compressor family from the gain tables up to the stages that apply them and the saved
 * form of their settings. Effects are built with explicit or factory settings, and OpenSource
 * either wraps an upstream source in a compressing stage or hands the same node back. The audio
 * tests feed generated sines through such a stage and compare the output peak with the level the
 * curve predicts. Levels are in decibels relative to an amplitude of 524288, gains are Q24
 * integers where 16777216 is unity, and the stage works in blocks of 20 ms, which is 882 frames at
 * 44100 Hz.
 */
#include "EffectSDF.h"
#include "EffectTestSources.h"
#include "LCompressorTableGain.h"
#include "LSPDRCPointLine.h"
#include "LSPDRCSimple.h"
#include "LSRCCompressorSimple.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// This is 10^(-1/20), a gain of -1 dB for each decibel above the threshold. A factor is
// 10^(-ratio/20), so ratio 1 cancels every further decibel of input and ratio 0 would give 1.0, no
// slope.
constexpr double kRatio1Factor = 0.8912509381337456;

// Unity gives 0 dB, and half of it, 8388608, gives about -6.02 dB. A gain of 0 gives minus
// infinity, so callers stay at levels where the table still holds a usable gain.
double Db(double q24) { return 20.0 * std::log10(q24 / 16777216.0); }

// The period is exactly 100 frames, so the crest at frame 25 equals the amplitude and any 100
// consecutive frames contain a full peak. Channels are interleaved with equal values, and the cast
// truncates towards zero.
std::vector<int> Sine(int frames, double amplitude, unsigned char channels = 2)
{
    std::vector<int> values;
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            values.push_back(static_cast<int>(amplitude * std::sin(2 * M_PI * 441.0 * f / 44100.0)));
    return values;
}

// The bounds count interleaved values, not frames, so stereo callers double their frame numbers.
// The end is exclusive, and an empty range gives 0.
int Peak(const std::vector<int>& values, std::size_t from, std::size_t to)
{
    int peak = 0;
    for (std::size_t i = from; i < to; ++i)
        peak = std::max(peak, std::abs(values[i]));
    return peak;
}

TEST(LCompressorTableGain, CurveTable)
{
    struct Case {
        signed char threshold;
        double factor;
        signed char limit;
        int lastUnityDb;    // input level of the last unity entry
        int outputAboveDb;  // output level the curve holds above (checked to 1 dB)
    };
    const Case cases[] = {
        {-20, kRatio1Factor, 0, -20, -20},  // ratio 1: output stays at the threshold
        {-60, kRatio1Factor, 0, -60, -60},  // factory values
        {-60, 1.0, -6, -6, -6},             // no slope: a pure limiter at -6 dB
    };
    // For threshold -20 and ratio 1, an input of 0 dB gets a gain of -20 dB and comes out at -20
    // dB. The 0 dB limit plays no part there, because the slope already holds the output below it.
    for (const Case& c : cases) {
        const LCompressorTableGain table(c.threshold, c.factor, c.limit);
        for (int level = -128; level <= c.lastUnityDb; ++level)
            ASSERT_EQ(table.GetGain(level), 16777216) << level;
        EXPECT_LT(table.GetGain(c.lastUnityDb + 1), 16777216);
        // Up to +40 dB: beyond, the Q24 gains are too small to hold whole decibels.
        for (int level = c.lastUnityDb + 1; level <= 40; ++level)
            ASSERT_NEAR(level + Db(table.GetGain(level)), c.outputAboveDb, 1.0) << level;
    }
    const LCompressorTableGain limiter(-60, 1.0, -6);
    // One decibel over the limit needs -1 dB, which is 0.8913 to four decimals. The comparison is
    // exact, so a table built from the unrounded 0.89125 would give a different integer and fail.
    EXPECT_EQ(limiter.GetGain(-5), static_cast<int>(0.8913 * 16777216));
}

TEST(LCompressorTableGain, KneeTurnsTheSlopeFlat)
{
    // Half a decibel of gain off per decibel above -40 dB: the output rises half as
    // fast as the input until it reaches the -30 dB limit, then holds there.
    const LCompressorTableGain table(-40, LSPDRCSimple::FactorFromRatio(0.5), -30);
    // The level is 20 dB over the threshold, so the slope takes off 10 dB and the output just
    // meets the -30 dB limit. At +40 dB the slope alone would leave 0 dB, so there the limit has
    // to supply a gain of -70 dB.
    EXPECT_NEAR(-20 + Db(table.GetGain(-20)), -30, 1.0);
    EXPECT_NEAR(40 + Db(table.GetGain(40)), -30, 1.0);
    EXPECT_NEAR(-35 + Db(table.GetGain(-35)), -37.5, 1.0);
}

TEST(LSPDRCSimple, FlatCurveOrBypassReturnsTheUpstream)
{
    LSoundSource upstream(new LValuesSource({1, 2}, 2));
    LSPDRCSimple factory;
    EXPECT_FALSE(factory.OpenSource(upstream).IsSameNode(upstream));
    // The constructor takes threshold, factor, attack, release and limit, in that order. With
    // factor 1.0 and limit 0 the effect opens no stage, while lowering the limit to -1, as below,
    // is enough to need one.
    LSPDRCSimple flat(-60, 1.0, 20, 500, 0);
    EXPECT_TRUE(flat.OpenSource(upstream).IsSameNode(upstream));
    factory.SetBypass(true);
    EXPECT_TRUE(factory.OpenSource(upstream).IsSameNode(upstream));
    LSPDRCSimple limiting(-60, 1.0, 20, 500, -1);
    EXPECT_FALSE(limiting.OpenSource(upstream).IsSameNode(upstream));
}

TEST(LSRCCompressorSimple, FactorySettingsBringAFullScaleSineToMinus60dB)
{
    const std::vector<int> input = Sine(44100, 524288.0);
    LSoundSource upstream(new LValuesSource(input, 2, 0x200000, 44100, true));
    LSPDRCSimple factory;
    LSoundSource stage = factory.OpenSource(upstream);
    EXPECT_EQ(stage.GetPeakCeiling(), 0x3FFFFF);
    const std::vector<int> out = ReadAll(stage, 20000, 1000);
    // -60 dB is a factor of 0.001, so 524288 becomes about 524. The first range is the opening
    // block, 882 frames of two channels, and shows that the gain is already in place there, with
    // no loud start while the attack runs.
    EXPECT_NEAR(Peak(out, 0, 2 * 882), 524, 10);
    EXPECT_NEAR(Peak(out, 2 * 10000, 2 * 20000), 524, 10);
}

TEST(LSRCCompressorSimple, AfterASeekTheFirstBlockPlaysAtTheCurveGainForItsLevel)
{
    // A sine at -30 dB: the factory curve's gain is -30 dB.
    const double amplitude = 524288.0 * std::pow(10.0, -30 / 20.0);
    // One second at full scale is followed by one second at -30 dB, so frame 44100 is the exact
    // border between the two levels.
    std::vector<int> input = Sine(44100, 524288.0);
    const std::vector<int> quiet = Sine(44100, amplitude);
    input.insert(input.end(), quiet.begin(), quiet.end());
    LSoundSource upstream(new LValuesSource(input, 2, 0x200000, 44100, true));
    LSPDRCSimple factory;
    LSoundSource stage = factory.OpenSource(upstream);
    // Reading the loud part first leaves the stage with a gain near -60 dB. If that gain survived
    // the seek, the quiet block would peak near 17 instead of 524.
    ReadAll(stage, 5000);
    stage.Seek(44100);
    EXPECT_EQ(stage.GetPositionSample(), 44100);
    const std::vector<int> out = ReadAll(stage, 882);
    EXPECT_EQ(stage.GetPositionSample(), 44100 + 882);
    EXPECT_NEAR(Peak(out, 0, out.size()), amplitude * std::pow(10.0, -30 / 20.0), 2);
}

TEST(LSRCCompressorSimple, GainRisesNoFasterThanTheReleaseWhileTheLevelFalls)
{
    // Threshold -60 and ratio 1: the curve's gain rises 3 dB per block as the level
    // falls 3 dB per block, but a release of 100 ms allows 2 dB per 20 ms block.
    constexpr int n = 882;
    std::vector<int> input;
    // Each block restarts the sine at phase zero and spans 8.82 periods, so every block reaches
    // its own full amplitude and the level steps down by exactly 3 dB.
    for (int block = 0; block < 20; ++block) {
        const std::vector<int> part = Sine(n, 524288.0 * std::pow(10.0, -3.0 * block / 20.0));
        input.insert(input.end(), part.begin(), part.end());
    }
    LSoundSource upstream(new LValuesSource(input, 2, 0x200000, 44100, true));
    LSPDRCSimple compressor(-60, kRatio1Factor, 20, 100, 0);
    LSoundSource stage = compressor.OpenSource(upstream);
    // The running gain is read through the concrete node type. The pointer is borrowed from the
    // handle, so the handle must stay alive while it is used.
    auto* stageNode = static_cast<LSRCCompressorSimple*>(stage.Get());
    ReadAll(stage, 2 * n);
    // Measuring starts after two blocks to skip the opening. The next ten blocks may add 20 dB at
    // the release rate, whereas following the curve would add 30 dB, far outside the tolerance.
    const double early = Db(stageNode->GetRunningGain());
    ReadAll(stage, 10 * n);
    const double late = Db(stageNode->GetRunningGain());
    EXPECT_NEAR(late - early, 20.0, 2.5);  // 2 dB a block, not 3
}

TEST(LSRCCompressorSimple, FailedUpstreamGivesSilence)
{
    LSoundSource failed;
    LSPDRCSimple factory;
    LSoundSource stage = factory.OpenSource(failed);
    EXPECT_EQ(stage.GetStatus(), kSoundStatusUpstreamError);
    // The buffer starts out as sevens, so zeros afterwards prove that Read wrote silence rather
    // than leaving the buffer untouched.
    std::vector<int> out(10, 7);
    stage.Read(out.data(), 10);
    EXPECT_EQ(out, std::vector<int>(10, 0));
}

TEST(LSRCCompressorSimple, RatesBelow50HzStillHaveOneFramePerBlock)
{
    // At 10 Hz a 20 ms block is 0.2 frames, which would truncate to 0. The block length must be
    // raised to 1 or the stage could not advance.
    LSoundSource upstream(new LValuesSource(std::vector<int>(100, 500000), 1, 0x200000, 10, true));
    LSRCCompressorSimple stage(upstream, -60, kRatio1Factor, 20, 500, 0);
    EXPECT_EQ(stage.GetBlockFrames(), 1);
    std::vector<int> out(50);
    stage.Read(out.data(), 50);
    // The input is a constant 500000, so any smaller value shows that the gain is applied even
    // with blocks of one frame.
    EXPECT_LT(std::abs(out[49]), 500000);
}

TEST(LSRCCompressorSimple, PositionLagsByUpToTwoBlocks)
{
    LSoundSource upstream(new LValuesSource(Sine(10000, 1000.0), 2, 0x200000, 44100));
    upstream->Seek(0);
    LSPDRCSimple factory;
    LSoundSource stage = factory.OpenSource(upstream);
    EXPECT_EQ(stage.GetPositionSample(), 0);
    ReadAll(stage, 100);
    // The stage reports the frames it has handed out, while its upstream has already been read two
    // blocks ahead, to 1764. Callers that need the playing position must ask the stage, not the
    // source.
    EXPECT_EQ(stage.GetPositionSample(), 100);
    EXPECT_EQ(upstream.GetPositionSample(), 2 * 882);
    EXPECT_EQ(stage.GetEndSample(), 10000);
}

TEST(LSPDRCSimple, ParameterTable)
{
    LSPDRCSimple compressor(-30, LSPDRCSimple::FactorFromRatio(3.0), 40, 700, -2);
    struct Row {
        int type;
        const char* name;
        const char* unit;
    };
    const Row rows[] = {{kParamDecibels, "Threshold", "dB"}, {kParamDouble, "Ratio", ""},
                        {kParamTime, "Attack Time", ""},     {kParamDecibels, "Limit", "dB"},
                        {kParamTime, "Release Time", ""}};
    ASSERT_EQ(compressor.GetNumParameters(), 5);
    LSoundProcessParameter records[5];
    for (int i = 0; i < 5; ++i) {
        // The value pointer is untyped, so each cast below must match the parameter: signed char
        // for the decibel values, double for the ratio and int for the times. The limit comes
        // before the release here, unlike in the constructor.
        compressor.GetParameterByIndex(i, &records[i]);
        EXPECT_EQ(records[i].type, rows[i].type);
        EXPECT_STREQ(records[i].name, rows[i].name);
        EXPECT_STREQ(records[i].unit, rows[i].unit);
    }
    EXPECT_EQ(*static_cast<signed char*>(records[0].value), -30);
    // The effect holds a factor, not a ratio, so 3.0 comes back through a logarithm and is
    // compared with a tolerance.
    EXPECT_NEAR(*static_cast<double*>(records[1].value), 3.0, 1e-9);
    EXPECT_EQ(*static_cast<int*>(records[2].value), 40);
    EXPECT_EQ(*static_cast<signed char*>(records[3].value), -2);
    EXPECT_EQ(*static_cast<int*>(records[4].value), 700);
    EXPECT_EQ(compressor.GetNumPresets(), 0);

    LSPDRCSimple other;
    other.SetCurrentState(compressor.GetCurrentState());
    EXPECT_EQ(other.GetThreshold(), LdB<signed char>(-30));
    EXPECT_NEAR(other.GetFactor(), compressor.GetFactor(), 1e-12);
    EXPECT_EQ(other.GetRelease(), 700);

    // A ratio of 9 reads back as exactly 5.
    LSPDRCSimple steep(-30, LSPDRCSimple::FactorFromRatio(9.0), 40, 700, -2);
    LSoundProcessParameter ratio;
    steep.GetParameterByIndex(1, &ratio);
    EXPECT_EQ(*static_cast<double*>(ratio.value), 5.0);
}

TEST(LSPDRCSimple, RatiosThatBreakTheSlopeAreRefused)
{
    LSPDRCSimple compressor;
    const double before = compressor.GetFactor();
    // As factors these would be 0, infinity, NaN and, by underflow of 10^(-5e8), 0 again. None of
    // them describes a usable slope, so the previous factor must stay.
    for (double ratio : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN(), 1e10}) {
        compressor.SetParameterByIndex(1, &ratio);
        EXPECT_EQ(compressor.GetFactor(), before) << ratio;
    }
    const double two = 2.0;
    compressor.SetParameterByIndex(1, &two);
    EXPECT_NEAR(compressor.GetFactor(), std::pow(10.0, -0.1), 1e-12);
}

TEST(LSPDRCSimple, NameTypeAndCopy)
{
    LSPDRCSimple compressor(-30, 0.7, 40, 700, -2);
    compressor.SetBypass(true);
    // The caller owns the copy. The settings carry over but the bypass flag does not, so a copy of
    // a bypassed effect starts out active.
    std::unique_ptr<LSoundProcess> copy(compressor.GetNewCopy());
    auto* c = static_cast<LSPDRCSimple*>(copy.get());
    EXPECT_FALSE(c->IsBypassed());
    EXPECT_NEAR(c->GetFactor(), 0.7, 1e-12);
    EXPECT_EQ(c->GetAttack(), 40);
    EXPECT_EQ(c->GetLimit(), LdB<signed char>(-2));
    char name[kSoundProcessTextBytes];
    c->GetName(name);
    EXPECT_STREQ(name, "Compressor");
    EXPECT_EQ(c->GetSoundProcessType(), 2);
}

TEST(LSPDRCSimpleSDF, GoldenBytesAndRoundTrip)
{
    LSPDRCSimple compressor(-60, kRatio1Factor, 20, 500, -3);
    const LdBTable& table = LdB<signed char>::GetTable();
    // The chunk order is part of the format and does not follow the ids: 8198, the release, is
    // written before 8195, the limit. Threshold and limit are stored as linear Q24 amplitudes, so
    // -60 dB becomes 16777, and the factor is narrowed to a float.
    const std::string golden = BaseContainer(false) + ChunkBytes(8192, kSDFKindInt, IntBody(table.Amplitude(-60))) +
                               ChunkBytes(8193, kSDFKindReal, FloatBody(static_cast<float>(kRatio1Factor))) +
                               ChunkBytes(8194, kSDFKindInt, IntBody(20)) + ChunkBytes(8198, kSDFKindInt, IntBody(500)) +
                               ChunkBytes(8195, kSDFKindInt, IntBody(table.Amplitude(-3)));
    EXPECT_EQ(SavedChunks(compressor), golden);
    EXPECT_EQ(table.Amplitude(-60), 16777);

    // Every whole decibel must survive the trip to an amplitude and back. The limit runs through 0
    // to -60 alongside, for example -5 when the threshold is -127, because 127 % 61 is 5. A factor
    // of 0.5 is exact as a float, so it can be compared for equality.
    for (int dB = -127; dB <= 20; ++dB) {
        LSPDRCSimple original(static_cast<signed char>(dB), 0.5, 1, 2, static_cast<signed char>(-(std::abs(dB) % 61)));
        LSPDRCSimple loaded(0, 1.0, 0, 0, 0);
        ASSERT_TRUE(LoadChunks(loaded, SavedChunks(original)));
        ASSERT_EQ(loaded.GetThreshold(), original.GetThreshold()) << dB;
        ASSERT_EQ(loaded.GetLimit(), original.GetLimit()) << dB;
        ASSERT_EQ(loaded.GetFactor(), 0.5);
        ASSERT_EQ(loaded.GetAttack(), 1);
        ASSERT_EQ(loaded.GetRelease(), 2);
    }
}

TEST(LSPDRCSimpleSDF, HostileValuesLoadSafely)
{
    LSPDRCSimple loaded;
    // A negative amplitude has no level and lands on -127 dB. The largest int is about 128 times
    // unity, or 42.1 dB, and lands on 42. Id 8196 is not one the golden layout writes, and the
    // load must still succeed with it present.
    ASSERT_TRUE(LoadChunks(loaded, ChunkBytes(8192, kSDFKindInt, IntBody(-5)) +
                                       ChunkBytes(8193, kSDFKindReal, FloatBody(0.0f)) +
                                       ChunkBytes(8196, kSDFKindInt, IntBody(1)) +
                                       ChunkBytes(8195, kSDFKindInt, IntBody(0x7FFFFFFF))));
    EXPECT_EQ(loaded.GetThreshold(), LdB<signed char>(-127));
    EXPECT_EQ(loaded.GetFactor(), kRatio1Factor);  // a factor of 0 is refused
    EXPECT_EQ(loaded.GetLimit(), LdB<signed char>(42));
    LSoundSource upstream(new LValuesSource(Sine(2000, 524288.0), 2));
    LSoundSource stage = loaded.OpenSource(upstream);
    // Playing the source through shows that the extreme threshold and limit still give a stage
    // that can be read.
    ReadAll(stage, 2000);
}

TEST(LSPDRCSimpleSDF, OlderFormReadsFourChunksWithoutRelease)
{
    const LdBTable& table = LdB<signed char>::GetTable();
    // This form numbers its chunks 1 to 4, for threshold, factor, attack and limit, and sits in a
    // deck effect chain file. Nothing in it carries a release, which therefore has to read 500.
    LSDFMemoryStream stream(FileWith(ChunkBytes(1, kSDFKindInt, IntBody(table.Amplitude(-10))) +
                                     ChunkBytes(2, kSDFKindReal, FloatBody(1.0f)) +
                                     ChunkBytes(3, kSDFKindInt, IntBody(100)) +
                                     ChunkBytes(4, kSDFKindInt, IntBody(table.Amplitude(4)))));
    LSoundProcessReader reader;
    ASSERT_TRUE(reader.Open(stream, kSDFFileTypeDeckEffectChain));
    LSoundProcessChunks it(reader);
    LSPDRCSimple loaded;
    loaded.LoadFromSDF(it);
    EXPECT_EQ(loaded.GetThreshold(), LdB<signed char>(-10));
    EXPECT_EQ(loaded.GetFactor(), 1.0);
    EXPECT_EQ(loaded.GetAttack(), 100);
    EXPECT_EQ(loaded.GetLimit(), LdB<signed char>(4));
    EXPECT_EQ(loaded.GetRelease(), 500);
}

TEST(LSPDRCPointLine, DefaultIsTheOneToOneLine)
{
    LSPDRCPointLine line;
    line.Insert({-30.0f, -40.0f});
    // Points are kept in order of input, and an equal input is added behind the earlier one
    // instead of replacing it. With the two default points that makes -60, -30, -30 and 0, so
    // index 2 is the newer point.
    line.Insert({-30.0f, -35.0f});
    ASSERT_EQ(line.GetPoints().size(), 4u);
    EXPECT_EQ(line.GetPoints()[2].outputDb, -35.0f);  // after the equal input
    line.SetDefault();
    ASSERT_EQ(line.GetPoints().size(), 2u);
    EXPECT_EQ(line.GetPoints()[0].inputDb, -60.0f);
    EXPECT_EQ(line.GetPoints()[0].outputDb, -60.0f);
    EXPECT_EQ(line.GetPoints()[1].inputDb, 0.0f);
    EXPECT_EQ(line.GetEditorIndex(), -1);
}

TEST(LSPDRCPointLine, CompressesByItsCurve)
{
    // 2:1 above -20 dB: a full-scale sine (0 dB) comes out at -10 dB, one at
    // -10 dB at -15 dB; below the knee the sound is left as it is.
    const struct {
        const char* name;
        double inputDb;
        double expectedDb;
    } cases[] = {{"full scale", 0.0, -10.0}, {"-10 dB", -10.0, -15.0}, {"-30 dB, below the knee", -30.0, -30.0}};
    for (const auto& c : cases) {
        LSPDRCPointLine line;
        // A new line already holds the two default points, so they are removed first to leave just
        // the curve built here.
        line.Clear();
        line.Insert({-60.0f, -60.0f});
        line.Insert({-20.0f, -20.0f});
        line.Insert({0.0f, -10.0f});
        const double amplitude = 524288.0 * std::pow(10.0, c.inputDb / 20.0);
        LSoundSource upstream(new LValuesSource(Sine(44100, amplitude), 2, 0x200000, 44100, true));
        LSoundSource stage = line.OpenSource(upstream);
        ASSERT_FALSE(stage.IsSameNode(upstream)) << c.name;
        const std::vector<int> out = ReadAll(stage, 40000, 1000);
        // After the attack has settled.
        const double outDb = 20.0 * std::log10(Peak(out, 2 * 20000, 2 * 40000) / 524288.0);
        EXPECT_NEAR(outDb, c.expectedDb, 1.0) << c.name;
    }
    // The 1:1 line changes nothing: no stage at all.
    LSPDRCPointLine identity;
    LSoundSource upstream(new LValuesSource(Sine(100, 1000.0), 2));
    EXPECT_TRUE(identity.OpenSource(upstream).IsSameNode(upstream));
}

TEST(LCompressorTableGain, ACurveOfPointsIsReadOffItsLines)
{
    // Between points the output is interpolated: an input of -30 lies half way from -40 to -20, so
    // the output is -35 and the gain -5 dB.
    const LCompressorTableGain table({{-40.0f, -40.0f}, {-20.0f, -30.0f}, {0.0f, -30.0f}});
    EXPECT_NEAR(Db(table.GetGain(-60)), 0.0, 0.01) << "1 dB per dB before the first point";
    EXPECT_NEAR(Db(table.GetGain(-40)), 0.0, 0.01);
    EXPECT_NEAR(Db(table.GetGain(-30)), -5.0, 0.01) << "half way along the first line";
    EXPECT_NEAR(Db(table.GetGain(-10)), -20.0, 0.01) << "the flat line holds the output";
    // Beyond the last point the gain is held, not the output: an input of 10 dB keeps the -30 dB
    // found at 0 dB and comes out at -20 dB.
    EXPECT_NEAR(Db(table.GetGain(10)), -30.0, 0.01) << "after the last point the gain stays";
    // A curve without points must give unity gain rather than read a point that is not there.
    const LCompressorTableGain none(std::vector<LCompressorCurvePoint>{});
    EXPECT_EQ(none.GetGain(0), 16777216);
}

} // namespace
