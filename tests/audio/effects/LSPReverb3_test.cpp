/*
 * Opens reverb stages over synthetic integer sound and checks both what they render and how their
 * settings are kept. An effect object holds the settings, OpenOver joins it to an input vector as
 * a stage, and ReadAll pulls interleaved frames out. Tests of the stage either cast it to
 * LSRCReverb3 to look at delay lengths and gains, or compare rendered samples. Tests of the effect
 * go through parameters, presets, copies and saved chunks. A stage carries echo state from one
 * read to the next, so tests that compare two renders open a separate stage for each.
 */
#include "EffectRun.h"
#include "LSPReverb3.h"
#include "LSRCReverb3.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// Interleaved samples, with channel c shifted by c radians so that left and right differ and a
// mix-up between them would show.
std::vector<int> Sine(int frames, int channelCount, double amplitude = 300000.0, double hz = 440.0)
{
    // Widened before multiplying, so a long multi-channel request is not computed in int.
    std::vector<int> samples(static_cast<std::size_t>(frames) * channelCount);
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channelCount; ++c)
            samples[static_cast<std::size_t>(f) * channelCount + c] =
                static_cast<int>(amplitude * std::sin(6.283185307179586 * hz * f / 44100.0 + c));
    return samples;
}

// The cast is unchecked, so this fits only stages opened over an LSPReverb3. The stage must
// outlive the pointer.
LSRCReverb3* Stage(LSoundSource& stage) { return static_cast<LSRCReverb3*>(stage.Get()); }

TEST(LSRCReverb3, DelayLengthsScaleWithTheRate)
{
    struct Row {
        int rate;
        int firstLeftComb;
        int lastRightComb;
        int firstLeftAllPass;
    };
    // Lengths scale by rate / 44100 and drop the fraction: 1116 at 48000 gives 1214.69, hence
    // 1214, and 1640 at 11025 gives exactly 410.
    const Row rows[] = {{44100, 1116, 1640, 556}, {48000, 1214, 1785, 605}, {22050, 558, 820, 278}, {11025, 279, 410, 139}};
    for (const Row& row : rows) {
        LSPReverb3 reverb;
        LSoundSource stage = OpenOver(reverb, {0, 0}, 2, row.rate);
        EXPECT_EQ(Stage(stage)->GetLeftComb(0).GetSize(), row.firstLeftComb) << row.rate;
        EXPECT_EQ(Stage(stage)->GetRightComb(7).GetSize(), row.lastRightComb) << row.rate;
        EXPECT_EQ(Stage(stage)->GetLeftAllPass(0).GetSize(), row.firstLeftAllPass) << row.rate;
    }
    // At 44100 the scale is 1, so the buffer sizes must equal the tables themselves.
    LSPReverb3 reverb;
    LSoundSource stage = OpenOver(reverb, {0, 0}, 2);
    for (int i = 0; i < LSRCReverb3::kCombCount; ++i) {
        EXPECT_EQ(Stage(stage)->GetLeftComb(i).GetSize(), LSRCReverb3::arCombLeftFilterLength[i]);
        EXPECT_EQ(Stage(stage)->GetRightComb(i).GetSize(), LSRCReverb3::arCombRightFilterLength[i]);
    }
    // The loop above compares the stage with the same table it is built from, so it would accept a
    // changed entry. A literal pins this one.
    EXPECT_EQ(LSRCReverb3::arCombRightFilterLength[4], 1455);
    for (int i = 0; i < LSRCReverb3::kAllPassCount; ++i)
        EXPECT_EQ(Stage(stage)->GetRightAllPass(i).GetSize(), LSRCReverb3::arRightAPFilterLength[i]);
}

TEST(LSRCReverb3, GainsFollowDecayDiffusionWetAndDry)
{
    // Feedback is 0.7 + 0.00007 x decay, damping is 0.004 x diffusion, and the wet and dry gains
    // are 3 and 2 times 10^(dB/20). A decay of 100 with diffusion 20 thus gives 0.707 and 0.08.
    struct Row {
        int decay;
        unsigned char diffusion;
        signed char wet;
        signed char dry;
        float feedback;
        float damping;
        float wetGain;
        float dryGain;
    };
    const Row rows[] = {
        {1, 0, 0, 0, 0.70007f, 0.0f, 3.0f, 2.0f},
        {4000, 100, -6, 6, 0.98f, 0.4f, 3.0f * 0.5011872f, 2.0f * 1.9952623f},
        {100, 20, -127, 0, 0.707f, 0.08f, 3.0f * float(std::pow(10.0, -6.35)), 2.0f},
        // Values only a file can hold are brought back into range: the network must decay.
        {1000000, 255, 0, 0, 0.98f, 0.4f, 3.0f, 2.0f},
        {-50, 0, 0, 0, 0.70007f, 0.0f, 3.0f, 2.0f},
    };
    for (const Row& row : rows) {
        LSPReverb3 reverb(row.decay, row.diffusion, row.wet, row.dry);
        LSoundSource stage = OpenOver(reverb, {0, 0}, 2);
        EXPECT_FLOAT_EQ(Stage(stage)->GetRoomFeedback(), row.feedback) << row.decay;
        EXPECT_FLOAT_EQ(Stage(stage)->GetDamping(), row.damping) << int(row.diffusion);
        // The tolerance is relative because the wet gains range from 3 down to about 1.3e-6; a
        // fixed one would accept nearly anything for the smallest.
        EXPECT_NEAR(Stage(stage)->GetWetGain(), row.wetGain, row.wetGain * 1e-6f) << int(row.wet);
        EXPECT_NEAR(Stage(stage)->GetDryGain(), row.dryGain, row.dryGain * 1e-6f) << int(row.dry);
        // Looks inside one comb as well, since the stage's own feedback figure would not show that
        // the filters received it.
        EXPECT_FLOAT_EQ(Stage(stage)->GetLeftComb(3).GetFeedback(), row.feedback);
    }
}

// A wet level of -127 dB is not an exact zero: the gain is about 1.3e-6, which at an amplitude of
// 300000 leaves a fraction of one unit. That and the conversion to int are why a difference of 1
// is allowed.
TEST(LSRCReverb3, SilentWetGivesTheInputDoubled)
{
    LSPReverb3 reverb(500, 50, -127, 0);
    const std::vector<int> in = Sine(5000, 2);
    LSoundSource stage = OpenOver(reverb, in, 2);
    const std::vector<int> out = ReadAll(stage, 5000);
    for (std::size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(out[i], 2 * in[i], 1) << i;
}

TEST(LSRCReverb3, ImpulseTailStartsAtTheShortestCombAndDecays)
{
    // The dry gain is about 8.9e-7, so the direct impulse of 2^19 comes to some 0.47 and vanishes
    // in the integer output. Without that, the exact zero check at frame 0 would fail.
    LSPReverb3 reverb(1000, 50, 0, -127);  // wet only
    LSoundSource stage = OpenOver(reverb, Impulse(44100, 2, 0, 0, 1 << 19), 2);
    const std::vector<int> out = ReadAll(stage, 44100);
    // Nothing before the shortest comb plus the all-pass chain's first step.
    for (int f = 0; f < 1116; ++f)
        ASSERT_EQ(out[2 * f], 0) << f;
    // The two windows differ in length, roughly 10880 and 32100 frames, so their sums are turned
    // into per-frame averages before comparison. The early average must be more than four times
    // the late one.
    double early = 0;
    double late = 0;
    for (int f = 1116; f < 44100; ++f) {
        const double e = std::abs(double(out[2 * f])) + std::abs(double(out[2 * f + 1]));
        (f < 12000 ? early : late) += e;
    }
    EXPECT_GT(early, 0);
    EXPECT_GT(early / 10880.0, 4 * late / 32100.0);  // a decaying tail
}

// Equality is exact: a silent right channel must add nothing to the left output, and a mono stage
// must run the same arithmetic as the left half of a stereo one.
TEST(LSRCReverb3, MonoGivesTheLeftNetworkOfAStereoPairWithSilentRight)
{
    const std::vector<int> mono = Sine(6000, 1);
    // Only the even, left samples are filled; the odd ones stay 0.
    std::vector<int> pair(12000, 0);
    for (int f = 0; f < 6000; ++f)
        pair[2 * f] = mono[f];
    LSPReverb3 reverb(700, 30, -3, -2);
    LSoundSource monoStage = OpenOver(reverb, mono, 1);
    LSoundSource pairStage = OpenOver(reverb, pair, 2);
    const std::vector<int> a = ReadAll(monoStage, 6000);
    const std::vector<int> b = ReadAll(pairStage, 6000);
    for (int f = 0; f < 6000; ++f)
        ASSERT_EQ(a[f], b[2 * f]) << f;
}

TEST(LSRCReverb3, ChannelsBeyondThePairTakeTheDryGain)
{
    std::vector<int> four(4000 * 4);
    // A repeatable scatter of values within -10000..10000, so neighbouring channels carry
    // different samples.
    for (std::size_t i = 0; i < four.size(); ++i)
        four[i] = static_cast<int>((i * 7919) % 20001) - 10000;
    LSPReverb3 reverb(300, 20, 0, 0);
    LSoundSource stage = OpenOver(reverb, four, 4);
    const std::vector<int> out = ReadAll(stage, 4000);
    for (std::size_t f = 0; f < 4000; ++f) {
        // Channels 2 and 3 get no reverb. At 0 dB the dry gain is exactly 2, so the product is a
        // whole number and no tolerance is needed.
        ASSERT_EQ(out[4 * f + 2], 2 * four[4 * f + 2]);
        ASSERT_EQ(out[4 * f + 3], 2 * four[4 * f + 3]);
    }
}

TEST(LSRCReverb3, ReadsLongerThanTheBuffersAreCutIntoPieces)
{
    const std::vector<int> in = Sine(30000, 2);
    LSPReverb3 reverb;
    LSoundSource whole = OpenOver(reverb, in, 2);
    LSoundSource blocks = OpenOver(reverb, in, 2);
    std::vector<int> a(in.size());
    // One call for all 30000 frames, against calls of 1000 below. The delay lines must continue
    // across internal cuts, or the two outputs would part at a piece boundary.
    whole.Read(a.data(), 30000);
    EXPECT_EQ(a, ReadAll(blocks, 30000, 1000));
}

// Reverb output depends on the sound before it. A seek to frame 100 therefore has to run frames 0
// to 99 through the network, so that what follows matches a stage played from the start.
TEST(LSRCReverb3, SeekRendersThePrecedingAudioFirst)
{
    const std::vector<int> in = Sine(20000, 2);
    LSPReverb3 reverb(800, 40, 0, 0);
    LSoundSource fresh = OpenOver(reverb, in, 2);
    const std::vector<int> expected = ReadAll(fresh, 10100);

    LSoundSource seeked = OpenOver(reverb, in, 2);
    seeked.Seek(100);
    EXPECT_EQ(seeked.GetPositionSample(), 100);
    std::vector<int> after = ReadAll(seeked, 10000);
    // 100 frames of two channels are 200 samples, and the 20000 samples compared end exactly where
    // expected ends.
    EXPECT_TRUE(std::equal(after.begin(), after.end(), expected.begin() + 200));

    // Far seeks render at most 8192 frames; seeks to 0 or before render nothing.
    seeked.Seek(15000);
    EXPECT_EQ(seeked.GetPositionSample(), 15000);
    seeked.Seek(0);
    EXPECT_EQ(seeked.GetPositionSample(), 0);
    // A negative target is reported back as given, not raised to 0.
    seeked.Seek(-50);
    EXPECT_EQ(seeked.GetPositionSample(), -50);
}

TEST(LSPReverb3, ParametersPresetsAndCopy)
{
    LSPReverb3 reverb;
    const char* names[] = {"Decay", "Diffusion", "Wet", "Dry"};
    const int types[] = {kParamInt32, kParamUInt8, kParamDecibels, kParamDecibels};
    const char* units[] = {"ms", "", "dB", "dB"};
    for (int i = 0; i < 4; ++i) {
        LSoundProcessParameter p;
        reverb.GetParameterByIndex(i, &p);
        EXPECT_EQ(p.type, types[i]);
        EXPECT_STREQ(p.name, names[i]);
        EXPECT_STREQ(p.unit, units[i]);
    }
    // Moves wet away from 0 first, so the preset loop below shows that SetPreset writes the level
    // as well.
    const signed char wet = -10;
    reverb.SetParameterByIndex(2, &wet);
    EXPECT_EQ(reverb.GetWet(), LdB<signed char>(-10));

    const char* presets[] = {"Living Room", "Bathroom", "Auditorium", "Hangar"};
    const int decays[] = {50, 250, 500, 1000};
    for (int i = 0; i < 4; ++i) {
        char name[kSoundProcessTextBytes] = {};
        reverb.GetPresetsName(i, name);
        EXPECT_STREQ(name, presets[i]);
        reverb.SetPreset(i);
        EXPECT_EQ(reverb.GetDecay(), decays[i]);
        EXPECT_EQ(reverb.GetDiffusion(), 50);
        EXPECT_EQ(reverb.GetWet(), LdB<signed char>(0));
        EXPECT_EQ(reverb.GetIndexInPreset(), i);
    }
    const signed char loud = 20;
    reverb.SetParameterByIndex(3, &loud);
    EXPECT_EQ(reverb.GetIndexInPreset(), 3);  // wet and dry are not compared
    reverb.SetBypass(true);
    // The copy belongs to the caller. It takes the dry level set above but not the bypass flag.
    std::unique_ptr<LSoundProcess> copy(reverb.GetNewCopy());
    EXPECT_FALSE(copy->IsBypassed());
    EXPECT_EQ(copy->GetSoundProcessType(), 8);
    EXPECT_EQ(static_cast<LSPReverb3*>(copy.get())->GetDry(), LdB<signed char>(20));
    char name[kSoundProcessTextBytes];
    copy->GetName(name);
    EXPECT_STREQ(name, "Reverb");
}

// A level is stored as its gain times 2^24, so 0 dB is 16777216 and -6 dB, a gain of 0.50119, is
// 8408526. A gain of 1000 for 60 dB does not fit an int and is held at the maximum, which reads
// back as a gain of 128, or 42 dB. The lowest levels are stored as plain 0, and 0 reads back as
// -127.
TEST(LSPReverb3SDF, LevelsAreStoredAsQ24Gains)
{
    struct Row {
        signed char level;
        int stored;
        signed char loadsAs;
    };
    const Row rows[] = {{0, 16777216, 0}, {60, 2147483647, 42}, {-127, 0, -127}, {-6, 8408526, -6}, {-128, 0, -127}};
    for (const Row& row : rows) {
        EXPECT_EQ(LSPReverb3::LevelToStored(row.level), row.stored) << int(row.level);
        EXPECT_EQ(LSPReverb3::LevelFromStored(row.stored), LdB<signed char>(row.loadsAs)) << int(row.level);
    }
    // A negative stored gain has no level in decibels and is read as silence.
    EXPECT_EQ(LSPReverb3::LevelFromStored(-5), LdB<signed char>(-127));
}

TEST(LSPReverb3SDF, GoldenBytesAndRoundTrip)
{
    LSPReverb3 reverb(250, 50, 0, -6);
    const std::string golden = BaseContainer(false) + ChunkBytes(8193, kSDFKindInt, IntBody(250)) +
                               ChunkBytes(8194, kSDFKindInt, IntBody(50)) +
                               ChunkBytes(8195, kSDFKindInt, IntBody(16777216)) +
                               ChunkBytes(8196, kSDFKindInt, IntBody(8408526));
    EXPECT_EQ(SavedChunks(reverb), golden);
    // Starts from values that differ from the saved ones, so a field the loader skipped would
    // show.
    LSPReverb3 loaded(1, 1, 1, 1);
    // Chunks 8197 and 8198 are accepted when reading but are not written again, as the last
    // comparison shows.
    ASSERT_TRUE(LoadChunks(loaded, golden + ChunkBytes(8197, kSDFKindInt, IntBody(3)) +
                                       ChunkBytes(8198, kSDFKindInt, IntBody(4))));
    EXPECT_EQ(loaded.GetDecay(), 250);
    EXPECT_EQ(loaded.GetDiffusion(), 50);
    EXPECT_EQ(loaded.GetWet(), LdB<signed char>(0));
    EXPECT_EQ(loaded.GetDry(), LdB<signed char>(-6));
    EXPECT_EQ(SavedChunks(loaded), golden);
}

TEST(LSPReverb3SDF, ShortValuesAndTheOlderForm)
{
    // Missing bytes are treated differently by field: an empty decay leaves the old value, while a
    // short or empty level reads as a stored 0 and so drops from 3 to -127. Diffusion keeps the
    // low byte of 0x1234.
    LSPReverb3 loaded(77, 9, 3, 3);
    ASSERT_TRUE(LoadChunks(loaded, ChunkBytes(8193, kSDFKindInt, "") + ChunkBytes(8194, kSDFKindInt, IntBody(0x1234)) +
                                       ChunkBytes(8195, kSDFKindInt, "12") + ChunkBytes(8196, kSDFKindInt, "")));
    EXPECT_EQ(loaded.GetDecay(), 77);  // kept
    EXPECT_EQ(loaded.GetDiffusion(), 0x34);
    EXPECT_EQ(loaded.GetWet(), LdB<signed char>(-127));
    EXPECT_EQ(loaded.GetDry(), LdB<signed char>(-127));

    LSPReverb3 old;
    // The older form numbers its chunks from 1, and its one-byte dry value is too short to be an
    // int.
    LoadOlderForm(old, ChunkBytes(1, kSDFKindInt, IntBody(500)) + ChunkBytes(2, kSDFKindInt, IntBody(60)) +
                           ChunkBytes(3, kSDFKindInt, IntBody(16777216)) + ChunkBytes(4, kSDFKindInt, "x"));
    EXPECT_EQ(old.GetDecay(), 500);
    EXPECT_EQ(old.GetDiffusion(), 60);
    EXPECT_EQ(old.GetWet(), LdB<signed char>(0));
    EXPECT_EQ(old.GetDry(), LdB<signed char>(0));  // takes the value read before it
}

TEST(LSPReverb3SDF, CutShortFileIsAnError)
{
    const std::string saved = SavedChunks(LSPReverb3(250, 50, 0, -6));
    // Tries cuts from 1 to 28. After a failed load the object must still be usable, so a stage is
    // opened over it and read through.
    for (std::size_t cut = 1; cut < 30; cut += 3) {
        LSPReverb3 loaded;
        EXPECT_FALSE(LoadCutShort(loaded, saved, cut)) << cut;
        EXPECT_EQ(loaded.GetDecay(), 250) << cut;
        LSoundSource stage = OpenOver(loaded, Impulse(3000, 2), 2);
        ReadAll(stage, 3000);
    }
}

} // namespace
