/*
 * Checks the flanger and chorus effects together with the delay line their stages read from. The
 * sound tests build an effect from a delay in ms, a sweep frequency in Hz, a depth and a gain in
 * percent, open it over a prepared signal and compare the integers read back with sums worked out
 * beforehand. The remaining tests cover parameter records, presets, copies and the chunk forms
 * both effects save and load. The older chunk form deserves care, because each class falls back on
 * a different value there.
 */
#include "EffectRun.h"
#include "LSPChorus.h"
#include "LSPFlanger.h"
#include "LSRCChorus.h"
#include "LSRCFlanger.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>

namespace {

// The peak the impulse tests expect, 524288. As a power of two it halves exactly, so a 50 % repeat
// can be compared without rounding.
constexpr int kFull = 1 << 19;

// The length is channels * (delay frames + swing frames + 2). For 44100 Hz, 2 channels, 5 ms and
// 70 %, the delay is 220.5 cut to 220, the swing is 70 % of that, 154, and the length is 2 * 376 =
// 752. The two spare frames remain at zero delay, which gives 4.
TEST(LModulatedDelayLine, SizesFollowDelayDepthRateAndChannels)
{
    struct Row {
        int rate;
        int channels;
        int delay;
        int depth;
        int c;
        int e;
        int m;
    };
    // Delay is held to 0..100 ms and depth to 0..100 %, so 150 ms and 1000000 ms both come out as
    // 4410 frames and -20 ms as 0.
    const Row rows[] = {
        {44100, 2, 5, 70, 220, 154, 752},   {44100, 2, 0, 0, 0, 0, 4},         {48000, 1, 40, 5, 1920, 96, 2018},
        // Values beyond the ranges, as only a file or a direct call can give them, are held.
        {44100, 2, 150, 130, 4410, 4410, 17644}, {44100, 1, -20, -5, 0, 0, 2}, {44100, 2, 1000000, 70, 4410, 3087, 14998},
    };
    for (const Row& row : rows) {
        LModulatedDelayLine line(row.rate, row.channels, row.delay, row.depth);
        EXPECT_EQ(line.GetDelayFrames(), row.c) << row.delay << " " << row.depth;
        EXPECT_EQ(line.GetSwingFrames(), row.e) << row.delay << " " << row.depth;
        EXPECT_EQ(line.GetLength(), row.m) << row.delay << " " << row.depth;
    }
}

TEST(LSRCFlanger, ZeroDelayAndDepthAddTheInputTimesTheGain)
{
    const std::vector<int> in = {1000, -1000, 333, 524287, -524288, 7};
    LSPFlanger flanger(0, 5.0, 0, 60);
    LSoundSource stage = OpenOver(flanger, in, 2);
    // With no delay the repeat falls on the current frame. The product is cut toward zero before
    // it is added: 333 gives 333 + 199 = 532, and -1000 gives -1600.
    const std::vector<int> out = ReadAll(stage, 3);
    for (std::size_t i = 0; i < in.size(); ++i)
        EXPECT_EQ(out[i], in[i] + static_cast<int>(in[i] * 0.6)) << i;
}

TEST(LSRCFlanger, FixedDelayRepeatsTheImpulseOnceOnItsChannel)
{
    LSPFlanger flanger(5, 3.0, 0, 50);
    LSoundSource stage = OpenOver(flanger, Impulse(1000, 2, 10, 1), 2);
    const std::vector<int> out = ReadAll(stage, 1000, 97);
    for (int f = 0; f < 1000; ++f) {
        ASSERT_EQ(out[2 * f], 0) << f;
        // 5 ms at 44100 Hz is 220 whole frames, so the impulse from frame 10 returns at 230.
        // Another repeat at 450 would mean that output was being fed back into the ring.
        const int expected = f == 10 ? kFull : (f == 230 ? kFull / 2 : 0);
        ASSERT_EQ(out[2 * f + 1], expected) << f;
    }
}

TEST(LSRCFlanger, SweepingDelayStaysWithinTheRingForHostileSettings)
{
    // Under the address sanitizer any tap outside the ring stops the test.
    for (int delay : {0, 1, 5, 100, 1000000, -7})
        for (int depth : {0, 70, 100, 400, -100}) {
            LSPFlanger flanger(delay, 9.5, depth, 100);
            std::vector<int> noise(6000 * 2);
            // The multiplier scatters the index and the remainder keeps each value within
            // -524288..524287, so the noise is the same on every run.
            for (std::size_t i = 0; i < noise.size(); ++i)
                noise[i] = static_cast<int>((i * 2654435761u) % 1048576) - 524288;
            LSoundSource stage = OpenOver(flanger, noise, 2);
            // One full-scale input plus one full-scale repeat at 100 % gain bounds the output at
            // 1048576. The sample is widened before abs because the absolute value of INT_MIN does
            // not fit an int.
            for (int v : ReadAll(stage, 6000, 777))
                ASSERT_LE(std::abs(static_cast<long>(v)), 2L * 524288) << delay << " " << depth;
        }
}

TEST(LSRCFlanger, SeekSilencesTheRing)
{
    LSPFlanger flanger(5, 5.0, 0, 100);
    LSoundSource stage = OpenOver(flanger, Impulse(600, 1, 0), 1);
    // These frames put the impulse from frame 0 into the ring. Without them the ring would hold
    // nothing to clear and the check after the seek would prove nothing.
    ReadAll(stage, 100);
    stage.Seek(150);
    const std::vector<int> out = ReadAll(stage, 200);
    for (int v : out)
        ASSERT_EQ(v, 0);  // the repeat due at frame 220 was cleared
}

TEST(LSRCChorus, ZeroDelayAddsBothVoicesOfTheCurrentInput)
{
    // -30 is held at 0, and 5 % of no delay is no swing, so both rounds must give the same output.
    for (int delay : {0, -30}) {
        LSPChorus chorus(delay, 0.5, 5, 70);
        const std::vector<int> in = {100000, -300001, 77, 0};
        LSoundSource stage = OpenOver(chorus, in, 2);
        const std::vector<int> out = ReadAll(stage, 2);
        // The voices are cut to whole numbers separately, at 70 % and 35 %. For 77 they add 53 +
        // 26 = 79, while a single product with 1.05 would add 80.
        for (std::size_t i = 0; i < in.size(); ++i)
            EXPECT_EQ(out[i], in[i] + static_cast<int>(in[i] * 0.7) + static_cast<int>(in[i] * 0.35)) << i;
    }
}

TEST(LSRCChorus, VoiceOneIsFullOnTheLeftAndASilentRightStaysSilent)
{
    // Depth 0 stops the sweep, so both voices tap the same frame and merge into one repeat of
    // 786432.
    LSPChorus chorus(10, 0.5, 0, 100);
    LSoundSource stage = OpenOver(chorus, Impulse(1000, 2, 0, 0), 2);
    const std::vector<int> out = ReadAll(stage, 1000);
    EXPECT_EQ(out[0], kFull);
    EXPECT_EQ(out[2 * 441], kFull + kFull / 2);  // 10 ms: voice 1 full, voice 2 half
    for (int f = 0; f < 1000; ++f) {
        ASSERT_EQ(out[2 * f + 1], 0) << f;
        if (f != 0 && f != 441) {
            ASSERT_EQ(out[2 * f], 0) << f;
        }
    }
}

TEST(LSRCChorus, DelayAndDepthBeyondTheRangesAreHeld)
{
    LSPChorus chorus(150, 2.0, 130, 80);
    LSoundSource stage = OpenOver(chorus, Impulse(20000, 2), 2);
    // The cast is unchecked and relies on the chorus opening an LSRCChorus.
    const auto* made = static_cast<LSRCChorus*>(stage.Get());
    EXPECT_EQ(made->GetLine().GetDelayFrames(), 4410);
    EXPECT_EQ(made->GetLine().GetSwingFrames(), 4410);
    // The ring holds 4410 + 4410 + 2 = 8822 frames, so this read wraps it twice while the sweep is
    // at its widest.
    ReadAll(stage, 20000, 4096);
}

TEST(LSPFlanger, ParametersPresetsAndCopy)
{
    LSPFlanger flanger;
    const char* names[] = {"Delay", "Modulation Frequency", "Modulation Depth", "Gain"};
    const char* units[] = {"ms", "Hz", "%", "%"};
    const int types[] = {kParamInt32, kParamDouble, kParamInt32, kParamInt32};
    for (int i = 0; i < 4; ++i) {
        LSoundProcessParameter p;
        flanger.GetParameterByIndex(i, &p);
        EXPECT_STREQ(p.name, names[i]);
        EXPECT_STREQ(p.unit, units[i]);
        EXPECT_EQ(p.type, types[i]);
    }
    const int gains[] = {100, 90, 50};
    const char* presets[] = {"Strong", "Medium", "Soft"};
    for (int i = 0; i < 3; ++i) {
        char name[kSoundProcessTextBytes] = {};
        flanger.GetPresetsName(i, name);
        EXPECT_STREQ(name, presets[i]);
        flanger.SetPreset(i);
        EXPECT_EQ(flanger.GetGain(), gains[i]);
        EXPECT_EQ(flanger.GetDelay(), 5);
        EXPECT_EQ(flanger.GetDepth(), 70);
        EXPECT_EQ(flanger.GetIndexInPreset(), i);
    }
    // Preset matching allows a small difference in frequency: 5.009 still counts as preset 2, 5.02
    // does not.
    const double nearly = 5.009;
    flanger.SetParameterByIndex(1, &nearly);
    EXPECT_EQ(flanger.GetIndexInPreset(), 2);
    const double off = 5.02;
    flanger.SetParameterByIndex(1, &off);
    EXPECT_EQ(flanger.GetIndexInPreset(), -1);

    // Set so that the check on the copy means something: the settings are copied, the bypass flag
    // is not.
    flanger.SetBypass(true);
    std::unique_ptr<LSoundProcess> copy(flanger.GetNewCopy());
    EXPECT_FALSE(copy->IsBypassed());
    EXPECT_EQ(copy->GetSoundProcessType(), 7);
    EXPECT_DOUBLE_EQ(static_cast<LSPFlanger*>(copy.get())->GetFrequency(), 5.02);
    char name[kSoundProcessTextBytes];
    copy->GetName(name);
    EXPECT_STREQ(name, "Flanger");

    LSoundSource stage = OpenOver(flanger, {0}, 1);
    EXPECT_EQ(flanger.GetStage(), stage.Get());
}

TEST(LSPChorus, ParametersPresetsAndCopy)
{
    LSPChorus chorus;
    const char* names[] = {"Gain Percentage", "Delay Time", "Modulation Frequency", "Modulation Depth"};
    const int mins[] = {1, 10, 0, 0};
    for (int i = 0; i < 4; ++i) {
        LSoundProcessParameter p;
        chorus.GetParameterByIndex(i, &p);
        EXPECT_STREQ(p.name, names[i]);
        if (p.type == kParamInt32) {
            // min is an untyped pointer, so p.type has to be checked before it is read as an int.
            EXPECT_EQ(*static_cast<int*>(p.min), mins[i]);
        }
    }
    // Only delay and gain are set, so the match with preset 1 also shows that the default
    // frequency and depth agree with it.
    const int delay = 65;
    chorus.SetParameterByIndex(1, &delay);
    const int gain = 80;
    chorus.SetParameterByIndex(0, &gain);
    EXPECT_EQ(chorus.GetIndexInPreset(), 1);
    struct Row {
        int delay;
        int gain;
    };
    const Row rows[] = {{40, 80}, {65, 80}, {40, 50}};
    for (int i = 0; i < 3; ++i) {
        chorus.SetPreset(i);
        EXPECT_EQ(chorus.GetDelay(), rows[i].delay);
        EXPECT_EQ(chorus.GetGain(), rows[i].gain);
        EXPECT_DOUBLE_EQ(chorus.GetFrequency(), 0.5);
        EXPECT_EQ(chorus.GetDepth(), 5);
        EXPECT_EQ(chorus.GetIndexInPreset(), i);
    }
    std::unique_ptr<LSoundProcess> copy(chorus.GetNewCopy());
    EXPECT_EQ(copy->GetSoundProcessType(), 4);
    char name[kSoundProcessTextBytes];
    copy->GetName(name);
    EXPECT_STREQ(name, "Chorus");
}

TEST(LSPDelayModulationSDF, GoldenBytesRoundTripAndOuter8192IsTheDelay)
{
    const std::string golden = BaseContainer(true) + ChunkBytes(8192, kSDFKindInt, IntBody(5)) +
                               ChunkBytes(8193, kSDFKindReal, FloatBody(5.0f)) +
                               ChunkBytes(8194, kSDFKindInt, IntBody(70)) + ChunkBytes(8195, kSDFKindInt, IntBody(90));
    LSPFlanger flanger(5, 5.0, 70, 90);
    flanger.SetBypass(true);
    EXPECT_EQ(SavedChunks(flanger), golden);
    LSPChorus chorus(5, 5.0, 70, 90);
    chorus.SetBypass(true);
    EXPECT_EQ(SavedChunks(chorus), golden);

    LSPFlanger loadedFlanger(1, 1.0, 1, 1);
    ASSERT_TRUE(LoadChunks(loadedFlanger, golden));
    EXPECT_TRUE(loadedFlanger.IsBypassed());
    EXPECT_EQ(loadedFlanger.GetIndexInPreset(), 1);
    LSPChorus loadedChorus;
    // The unknown 8196 chunk must be skipped, and must not turn up in the next save.
    ASSERT_TRUE(LoadChunks(loadedChorus, golden + ChunkBytes(8196, kSDFKindInt, IntBody(1))));
    EXPECT_EQ(SavedChunks(loadedChorus), golden);

    // An empty integer body leaves the delay as it was, while an empty real body sets the
    // frequency to zero.
    LSPChorus shortValues(40, 0.5, 5, 70);
    ASSERT_TRUE(LoadChunks(shortValues, ChunkBytes(8192, kSDFKindInt, "") + ChunkBytes(8193, kSDFKindReal, "")));
    EXPECT_EQ(shortValues.GetDelay(), 40);
    EXPECT_EQ(shortValues.GetFrequency(), 0.0);
}

TEST(LSPDelayModulationSDF, OlderFormsDefaultDifferently)
{
    // The values stand in the order delay, frequency, depth, gain. The gain of 55 after two empty
    // bodies shows that these do not throw the reading off its place.
    const std::string chunks = ChunkBytes(1, kSDFKindInt, IntBody(7)) + ChunkBytes(2, kSDFKindReal, "") +
                               ChunkBytes(3, kSDFKindInt, "") + ChunkBytes(4, kSDFKindInt, IntBody(55));
    LSPFlanger flanger(9, 9.0, 9, 9);
    LoadOlderForm(flanger, chunks);
    EXPECT_EQ(flanger.GetDelay(), 7);
    EXPECT_EQ(flanger.GetFrequency(), 0.0);
    EXPECT_EQ(flanger.GetDepth(), 7);  // the integer loaded before it
    EXPECT_EQ(flanger.GetGain(), 55);
    LSPChorus chorus(9, 9.0, 9, 9);
    LoadOlderForm(chorus, chunks);
    EXPECT_EQ(chorus.GetDelay(), 7);
    EXPECT_EQ(chorus.GetFrequency(), 0.0);
    EXPECT_EQ(chorus.GetDepth(), 9);  // kept
    EXPECT_EQ(chorus.GetGain(), 55);
}

TEST(LSPDelayModulationSDF, CutShortFileIsAnError)
{
    const std::string saved = SavedChunks(LSPFlanger(5, 5.0, 70, 90));
    for (std::size_t cut = 1; cut < 40; cut += 4) {
        LSPFlanger loaded;
        EXPECT_FALSE(LoadCutShort(loaded, saved, cut)) << cut;
        // A failed load must still leave an effect that can be opened and read, whatever settings
        // it had taken in by then.
        LSoundSource stage = OpenOver(loaded, Impulse(3000, 2), 2);
        ReadAll(stage, 3000);
    }
}

} // namespace
