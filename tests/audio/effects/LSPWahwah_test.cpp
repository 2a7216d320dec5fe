/*
 * Renders wah-wah stages over sines and constant sound and checks the filter's moving centre, its
 * damping and its behaviour at extreme settings. The centre frequency follows a triangle computed
 * from a running frame counter, which goes on through seeks. The settings come from an LSPWahwah
 * object, whose parameters, presets, copy and saved chunks are tested last. Values out of range
 * can arrive from a file, so several tests set them directly and expect the stage to hold them in
 * range.
 */
#include "EffectRun.h"
#include "LSPWahwah.h"
#include "LSRCWahwah.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>

namespace {

std::vector<int> Sine(int frames, double hz, double amplitude, int rate = 44100)
{
    std::vector<int> samples(frames);
    for (int f = 0; f < frames; ++f)
        samples[f] = static_cast<int>(amplitude * std::sin(6.283185307179586 * hz * f / rate));
    return samples;
}

// An unchecked cast, right only for stages opened over an LSPWahwah.
const LSRCWahwah* Stage(const LSoundSource& stage) { return static_cast<const LSRCWahwah*>(stage.Get()); }

TEST(LSRCWahwah, SweepRisesAndFallsBetweenItsBounds)
{
    struct Row {
        unsigned short depth;
        unsigned short centre;
        double wah;
        std::uint64_t frame;
        double hz;
    };
    // The bounds are centre x (1 - depth/100) and centre x (1 + depth/100), so depth 50 around 400
    // sweeps 200 to 600 Hz. At 5 Hz the centre rises for 4410 frames and falls for the next 4410,
    // starting from the lower bound.
    const Row rows[] = {
        {100, 500, 5.0, 0, 0.0},      {100, 500, 5.0, 4410, 1000.0}, {100, 500, 5.0, 8820, 0.0},
        {100, 500, 5.0, 2205, 500.0}, {100, 500, 5.0, 6615, 500.0},  {50, 400, 5.0, 0, 200.0},
        {50, 400, 5.0, 4410, 600.0},
        // Past 2^31 and 2^32 frames (13.5 and 27 hours) the triangle carries on.
        {100, 500, 5.0, 2147486250ull, 1000.0 * (2147486250ull % 8820) / 4410.0},
        {100, 500, 5.0, 4294969500ull, 1000.0 * (8820 - 4294969500ull % 8820) / 4410.0},
    };
    for (const Row& row : rows) {
        LSPWahwah wah(75, row.depth, row.centre, row.wah);
        LSoundSource stage = OpenOver(wah, {0}, 1);
        EXPECT_NEAR(Stage(stage)->CenterAt(row.frame), row.hz, 1e-6) << row.frame;
    }
    LSPWahwah wah;
    LSoundSource stage = OpenOver(wah, {0}, 1);
    EXPECT_DOUBLE_EQ(Stage(stage)->GetLowest(), 0.0);
    EXPECT_DOUBLE_EQ(Stage(stage)->GetHighest(), 1000.0);
    EXPECT_DOUBLE_EQ(Stage(stage)->GetHalfPeriod(), 4410.0);
    // The step is the range over the half period: 1000 / 4410 Hz per frame.
    EXPECT_NEAR(Stage(stage)->GetStep(), 0.2268, 1e-4);
}

TEST(LSRCWahwah, DampingFollowsTheResonance)
{
    struct Row {
        unsigned short resonance;
        double q;
    };
    // 0 and 500 can only come from a file: they are held within 1..100.
    const Row rows[] = {{1, 2.0}, {75, 0.52}, {100, 0.02}, {0, 2.0}, {500, 0.02}};
    for (const Row& row : rows) {
        LSPWahwah wah(row.resonance);
        LSoundSource stage = OpenOver(wah, {0}, 1);
        EXPECT_NEAR(Stage(stage)->GetDamping(), row.q, 1e-12) << row.resonance;
    }
}

TEST(LSRCWahwah, FirstFrameFiltersAtZeroHertzAndIsSilent)
{
    LSPWahwah wah;
    LSoundSource stage = OpenOver(wah, std::vector<int>(100, 300000), 1);
    // The default sweep starts at 0 Hz, where the filter lets nothing through even though the
    // input is a steady 300000.
    EXPECT_EQ(ReadAll(stage, 100)[0], 0);
}

TEST(LSRCWahwah, HighResonanceRingsAtTheCentreAndIsNotClamped)
{
    // Depth 0 (from a file) holds the centre still.
    LSPWahwah ringing(100, 0, 500, 5.0);
    LSoundSource stage = OpenOver(ringing, Sine(44100, 500.0, 100000.0), 1);
    const std::vector<int> out = ReadAll(stage, 44100);
    int peak = 0;
    // Only the second half is measured, after the ringing has had time to build up. The required
    // peak of 2000000 is also far beyond 2^19, which shows that the output is not clamped.
    for (int f = 22050; f < 44100; ++f)
        peak = std::max(peak, std::abs(out[f]));
    EXPECT_GT(peak, 20 * 100000);

    // Same tone and centre with the damping at 2.0 in place of 0.02: now the output must stay
    // below the input's amplitude.
    LSPWahwah damped(1, 0, 500, 5.0);
    LSoundSource quiet = OpenOver(damped, Sine(44100, 500.0, 100000.0), 1);
    const std::vector<int> calm = ReadAll(quiet, 44100);
    int calmPeak = 0;
    for (int f = 22050; f < 44100; ++f)
        calmPeak = std::max(calmPeak, std::abs(calm[f]));
    EXPECT_LT(calmPeak, 100000);
}

TEST(LSRCWahwah, SettingsThatWouldRunTheFilterAwayStartItAgain)
{
    // A centre far above the rate and the least damping diverge; the stage must
    // keep delivering sound values, never wrapped or undefined ones.
    LSPWahwah wild(100, 100, 65535, 0.0);
    // The 20000 samples are read as 10000 stereo frames.
    LSoundSource stage = OpenOver(wild, Sine(20000, 3000.0, 500000.0, 8000), 2, 8000);
    const std::vector<int> out = ReadAll(stage, 10000);
    int zeros = 0;
    for (int v : out)
        zeros += v == 0;
    EXPECT_GT(zeros, 0);
    // A stage that fell silent for good after running away would fail this bound.
    EXPECT_LT(zeros, static_cast<int>(out.size()));
}

TEST(LSRCWahwah, SeekKeepsTheSweep)
{
    LSPWahwah wah;
    LSoundSource stage = OpenOver(wah, std::vector<int>(9000, 1000), 1);
    ReadAll(stage, 4410);
    stage.Seek(0);
    // The count stays at 4410 frames although the position went back to 0, so the sweep goes on
    // from its top.
    EXPECT_EQ(Stage(stage)->GetFrameCounter(), 4410u);
}

TEST(LSPWahwah, ParametersPresetsAndCopy)
{
    LSPWahwah wah;
    const char* names[] = {"Resonance", "Depth", "Center Frequency", "Wah Frequency"};
    const char* units[] = {"%", "%", "Hz", "Hz"};
    const int types[] = {kParamUInt16, kParamUInt16, kParamUInt16, kParamDouble};
    for (int i = 0; i < 4; ++i) {
        LSoundProcessParameter p;
        wah.GetParameterByIndex(i, &p);
        EXPECT_STREQ(p.name, names[i]);
        EXPECT_STREQ(p.unit, units[i]);
        EXPECT_EQ(p.type, types[i]);
    }
    struct Row {
        unsigned short resonance;
        unsigned short depth;
        unsigned short centre;
        double wah;
    };
    const Row rows[] = {{75, 100, 500, 5.0}, {60, 80, 450, 5.0}, {50, 70, 400, 4.0}};
    const char* presets[] = {"Strong", "Medium", "Soft"};
    for (int i = 0; i < 3; ++i) {
        char name[kSoundProcessTextBytes] = {};
        wah.GetPresetsName(i, name);
        EXPECT_STREQ(name, presets[i]);
        wah.SetPreset(i);
        EXPECT_EQ(wah.GetResonance(), rows[i].resonance);
        EXPECT_EQ(wah.GetDepth(), rows[i].depth);
        EXPECT_EQ(wah.GetCenterFrequency(), rows[i].centre);
        EXPECT_EQ(wah.GetWahFrequency(), rows[i].wah);
        EXPECT_EQ(wah.GetIndexInPreset(), i);
    }
    // One hertz away from preset 2, which the loop left set, is already no match. The value also
    // shows that the copy below takes current settings, not those of a preset.
    const unsigned short centre = 401;
    wah.SetParameterByIndex(2, &centre);
    EXPECT_EQ(wah.GetIndexInPreset(), -1);
    std::unique_ptr<LSoundProcess> copy(wah.GetNewCopy());
    EXPECT_EQ(copy->GetSoundProcessType(), 22);
    EXPECT_EQ(static_cast<LSPWahwah*>(copy.get())->GetCenterFrequency(), 401);
    char name[kSoundProcessTextBytes];
    copy->GetName(name);
    EXPECT_STREQ(name, "Wah-Wah");
}

TEST(LSPWahwahSDF, GoldenBytesShortValuesAndTheOlderForm)
{
    LSPWahwah wah(60, 80, 450, 5.0);
    const std::string golden = BaseContainer(false) + ChunkBytes(8193, kSDFKindInt, IntBody(60)) +
                               ChunkBytes(8194, kSDFKindInt, IntBody(80)) + ChunkBytes(8195, kSDFKindInt, IntBody(450)) +
                               ChunkBytes(8196, kSDFKindReal, FloatBody(5.0f));
    EXPECT_EQ(SavedChunks(wah), golden);
    LSPWahwah loaded(1, 1, 1, 1.0);
    ASSERT_TRUE(LoadChunks(loaded, golden));
    EXPECT_EQ(loaded.GetIndexInPreset(), 1);

    LSPWahwah shortValues;
    // The centre's chunk, 8195, is left out, so the default of 500 stays. An empty depth and a
    // one-byte wah frequency are present but too short, and both become 0. Resonance keeps the low
    // 16 bits of 0x20041.
    ASSERT_TRUE(LoadChunks(shortValues, ChunkBytes(8193, kSDFKindInt, IntBody(0x20041)) +
                                            ChunkBytes(8194, kSDFKindInt, "") + ChunkBytes(8196, kSDFKindReal, "1")));
    EXPECT_EQ(shortValues.GetResonance(), 0x41);
    EXPECT_EQ(shortValues.GetDepth(), 0);
    EXPECT_EQ(shortValues.GetCenterFrequency(), 500);
    EXPECT_EQ(shortValues.GetWahFrequency(), 0.0);
    LSoundSource stage = OpenOver(shortValues, std::vector<int>(3000, 5000), 1);
    ReadAll(stage, 3000);  // a wah frequency of 0 is held at the lowest

    LSPWahwah old;
    // The same fields under chunk numbers 1 to 4; together they make up the Soft preset, so one
    // index check covers them all.
    LoadOlderForm(old, ChunkBytes(1, kSDFKindInt, IntBody(50)) + ChunkBytes(2, kSDFKindInt, IntBody(70)) +
                           ChunkBytes(3, kSDFKindInt, IntBody(400)) + ChunkBytes(4, kSDFKindReal, FloatBody(4.0f)));
    EXPECT_EQ(old.GetIndexInPreset(), 2);

    for (std::size_t cut = 1; cut < 30; cut += 4) {
        LSPWahwah cutShort;
        EXPECT_FALSE(LoadCutShort(cutShort, golden, cut)) << cut;
    }
}

} // namespace
