/*
 * Renders tremolo and vibrato stages over constant, ramp and impulse input and checks the
 * modulation against closed formulas. Tremolo multiplies each frame by a sine gain taken from a
 * frame counter; vibrato writes sound into a delay line and reads it back at a distance that
 * swings with a sine. Both keep that state through a seek, so position in the file and phase of
 * the effect are independent. The oscillator test covers very long playback, and the rest
 * exercises parameters, presets, copies and saved chunks.
 */
#include "EffectRun.h"
#include "LEffectOscillator.h"
#include "LSPTremolo.h"
#include "LSPVibrato.h"
#include "LSRCTremolo.h"
#include "LSRCVibrato.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

constexpr int kLevel = 100000;

TEST(LSRCTremolo, GainSwingsBetweenOneMinusAndOnePlusDepth)
{
    // The gain is 1 + depth/100 x sin(2 pi x frame / 44100) at 1 Hz. Frame 11025 is a quarter
    // turn, where the sine is 1, so depth 50 gives 1.5; frame 33075 is three quarters, giving 0.5.
    struct Row {
        unsigned short depth;
        int frame;
        double gain;
    };
    const Row rows[] = {{100, 0, 1.0},    {100, 11025, 2.0}, {100, 22050, 1.0}, {100, 33075, 0.0},
                        {50, 11025, 1.5}, {50, 33075, 0.5},  {0, 11025, 1.0},   {0, 33075, 1.0}};
    for (const Row& row : rows) {
        LSPTremolo tremolo(1.0, row.depth);
        LSoundSource stage = OpenOver(tremolo, std::vector<int>(44100 * 2, kLevel), 2);
        const std::vector<int> out = ReadAll(stage, 44100, 1000);
        EXPECT_NEAR(out[2 * row.frame], kLevel * row.gain, 1) << row.depth << " " << row.frame;
        // Both channels of a frame must share one gain.
        EXPECT_EQ(out[2 * row.frame], out[2 * row.frame + 1]);
    }
}

TEST(LSRCTremolo, DepthZeroPassesTheSoundAndGainsAreNotClamped)
{
    std::vector<int> in(2000);
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<int>(i * 523) - 500000;
    LSPTremolo still(7.0, 0);
    LSoundSource stage = OpenOver(still, in, 1);
    // Depth 0 makes the gain exactly 1, so even samples near 500000 must come back unchanged.
    EXPECT_EQ(ReadAll(stage, 2000), in);

    LSPTremolo full(1.0, 100);
    LSoundSource loud = OpenOver(full, std::vector<int>(44100, 524288), 1);
    EXPECT_NEAR(ReadAll(loud, 44100)[11025], 1048576, 1);  // beyond the 2^19 range
}

TEST(LSRCTremolo, SeekKeepsTheSwing)
{
    LSPTremolo tremolo(1.0, 100);
    LSoundSource stage = OpenOver(tremolo, std::vector<int>(44100, kLevel), 1);
    ReadAll(stage, 11025);
    stage.Seek(0);
    // Frames 0 to 11024 have been played, so the next one sits at the sine's peak with gain 2. Had
    // the seek restarted the counter, the gain would be 1.
    EXPECT_NEAR(ReadAll(stage, 1)[0], 2 * kLevel, 1);
    EXPECT_EQ(static_cast<LSRCTremolo*>(stage.Get())->GetFrameCounter(), 11026u);
}

TEST(LEffectOscillator, FramePhaseNeitherWrapsNorDriftsPastTheThirtyTwoBitCount)
{
    // Frame counts beyond 2^32 (27 hours at 44.1 kHz) continue the sine.
    for (std::uint64_t frame : {0ull, 11025ull, 4294967296ull + 11025ull, 4294967295ull, 90000000000ull}) {
        // Whole turns are removed in long double before the sine is taken, so the expected value
        // stays exact at large counts.
        const long double cycles = static_cast<long double>(frame) / 44100.0L * 3.0L;
        const double expected = static_cast<double>(std::sin(2.0L * 3.14159265358979323846L * (cycles - std::floor(cycles))));
        EXPECT_NEAR(LSineAtFrame(frame, 3.0 / 44100.0), expected, 1e-6) << frame;
    }
    // A phase oscillator stays within one turn and matches sin(n x step) after an hour.
    LPhaseOscillator oscillator(kTwoPi * 5.0 / 44100.0);
    const long frames = 44100L * 3600;
    for (long n = 0; n < frames; ++n)
        oscillator.Next();
    EXPECT_GE(oscillator.GetPhase(), 0.0);
    EXPECT_LT(oscillator.GetPhase(), kTwoPi);
    // Next returns the sine of the current phase and then advances, so after n calls it gives
    // sin(n x step). An hour at 5 Hz is 18000 whole turns, and the phase may end just above 0 or
    // just below a full turn; comparing sines accepts both.
    EXPECT_NEAR(oscillator.Next(), std::sin(std::fmod(frames * (kTwoPi * 5.0 / 44100.0), kTwoPi)), 1e-6);
}

TEST(LSRCVibrato, SwingFollowsRateFrequencyAndDepth)
{
    struct Row {
        int rate;
        double frequency;
        double depth;
        int swing;
    };
    // The swing is rate / (4 x frequency) x (2^(depth/12) - 1), rounded up: 44100 / 40 x 0.05336
    // is 58.8, so 59. Frequency is held to at least 1 Hz and depth to 0.01..0.9 semitones. NAN
    // ends at the lowest of both, giving 6.4, so 7.
    const Row rows[] = {
        {44100, 10.0, 0.9, 59}, {44100, 1.0, 0.9, 589}, {44100, 1.0, 0.01, 7}, {48000, 6.0, 0.5, 59},
        // Values only a file or a direct call can give are held: the line stays bounded.
        {44100, 0.0, 0.9, 589}, {44100, 1e-9, 50.0, 589}, {44100, 1e9, 0.0, 1}, {44100, NAN, NAN, 7},
    };
    for (const Row& row : rows) {
        LSPVibrato vibrato(row.frequency, row.depth);
        LSoundSource stage = OpenOver(vibrato, {0}, 2, row.rate);
        const auto* made = static_cast<LSRCVibrato*>(stage.Get());
        EXPECT_EQ(made->GetSwingFrames(), row.swing) << row.frequency << " " << row.depth;
        // Room for a delay that reaches twice the swing, plus two frames.
        EXPECT_EQ(made->GetLineFrames(), 2 * row.swing + 2);
    }
}

TEST(LSRCVibrato, FirstFramesReadTheEmptyLineThenTheSoundComesThrough)
{
    LSPVibrato vibrato(10.0, 0.9);  // A = 59
    LSoundSource stage = OpenOver(vibrato, std::vector<int>(8820 * 2, kLevel), 2);
    const std::vector<int> out = ReadAll(stage, 8820);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    // By frame 200 even the longest delay, 118 frames, reads real input. The sound is constant, so
    // any delay must return the same level, and the range covers more than one full swing of 4410
    // frames.
    for (int f = 200; f < 8000; ++f)
        ASSERT_NEAR(out[2 * f], kLevel, 2) << f;
}

TEST(LSRCVibrato, ImpulseComesOutAboutTheMeanDelayLater)
{
    LSPVibrato vibrato(10.0, 0.9);
    LSoundSource stage = OpenOver(vibrato, Impulse(400, 1, 0, 0, kLevel), 1);
    const std::vector<int> out = ReadAll(stage, 400);
    // Silence would leave this at 0 and fail the lower bound below.
    int peakAt = 0;
    for (int f = 0; f < 400; ++f)
        if (std::abs(out[f]) > std::abs(out[peakAt]))
            peakAt = f;
    EXPECT_GE(peakAt, 59);  // the delay is A frames at first and grows with the sine
    EXPECT_LE(peakAt, 118);
}

TEST(LSRCVibrato, SeekKeepsTheLine)
{
    LSPVibrato vibrato(10.0, 0.9);
    std::vector<int> in(2000, 0);
    std::fill(in.begin(), in.begin() + 1000, kLevel);
    LSoundSource stage = OpenOver(vibrato, in, 1);
    ReadAll(stage, 1000);
    stage.Seek(1500);  // silence from here on
    // The read point lies at least 59 frames back, in sound written before the seek. A cleared
    // line would give 0 here.
    EXPECT_NEAR(ReadAll(stage, 1)[0], kLevel, kLevel / 10);  // still the audio from before
}

TEST(LSPTremoloAndVibrato, ParametersPresetsAndCopies)
{
    LSPTremolo tremolo;
    LSoundProcessParameter p;
    tremolo.GetParameterByIndex(0, &p);
    EXPECT_STREQ(p.name, "Frequency");
    EXPECT_STREQ(p.unit, "Hz");
    EXPECT_EQ(p.type, kParamDouble);
    tremolo.GetParameterByIndex(1, &p);
    EXPECT_STREQ(p.name, "Depth");
    EXPECT_EQ(p.type, kParamUInt16);
    // The value pointer is untyped; the cast has to follow the type reported in p.
    EXPECT_EQ(*static_cast<unsigned short*>(p.value), 100);
    LSPVibrato vibrato;
    vibrato.GetParameterByIndex(0, &p);
    EXPECT_STREQ(p.name, "Frequency (Hz)");
    EXPECT_STREQ(p.unit, "");
    vibrato.GetParameterByIndex(1, &p);
    EXPECT_STREQ(p.name, "Depth (Semitone)");
    EXPECT_DOUBLE_EQ(DoubleValue(p), 0.01);
    EXPECT_DOUBLE_EQ(*static_cast<double*>(p.max), 0.9);

    const double tremoloHz[] = {12, 8, 4};
    const unsigned short tremoloDepth[] = {100, 75, 50};
    const double vibratoHz[] = {10, 6, 3};
    const double vibratoDepth[] = {0.9, 0.5, 0.25};
    const char* names[] = {"Strong", "Medium", "Soft"};
    for (int i = 0; i < 3; ++i) {
        char name[kSoundProcessTextBytes] = {};
        tremolo.GetPresetsName(i, name);
        EXPECT_STREQ(name, names[i]);
        vibrato.GetPresetsName(i, name);
        EXPECT_STREQ(name, names[i]);
        tremolo.SetPreset(i);
        vibrato.SetPreset(i);
        EXPECT_EQ(tremolo.GetFrequency(), tremoloHz[i]);
        EXPECT_EQ(tremolo.GetDepth(), tremoloDepth[i]);
        EXPECT_EQ(vibrato.GetFrequency(), vibratoHz[i]);
        EXPECT_EQ(vibrato.GetDepth(), vibratoDepth[i]);
        EXPECT_EQ(tremolo.GetIndexInPreset(), i);
        EXPECT_EQ(vibrato.GetIndexInPreset(), i);
    }
    // Presets match with some slack for vibrato depth: 0.259 still counts as 0.25. Tremolo depth
    // is a whole number, and 51 against 50 is no match, reported as -1. Both checks build on
    // preset 2, left by the last loop pass.
    const double nearly = 0.259;
    vibrato.SetParameterByIndex(1, &nearly);
    EXPECT_EQ(vibrato.GetIndexInPreset(), 2);
    const unsigned short other = 51;
    tremolo.SetParameterByIndex(1, &other);
    EXPECT_EQ(tremolo.GetIndexInPreset(), -1);

    tremolo.SetBypass(true);
    std::unique_ptr<LSoundProcess> copy(tremolo.GetNewCopy());
    EXPECT_FALSE(copy->IsBypassed());
    EXPECT_EQ(copy->GetSoundProcessType(), 19);
    std::unique_ptr<LSoundProcess> vibratoCopy(vibrato.GetNewCopy());
    EXPECT_EQ(vibratoCopy->GetSoundProcessType(), 20);
    char name[kSoundProcessTextBytes];
    copy->GetName(name);
    EXPECT_STREQ(name, "Tremolo");
    vibratoCopy->GetName(name);
    EXPECT_STREQ(name, "Vibrato");
}

// Frequencies and the vibrato depth are doubles in memory but stored as floats. The values used
// here, such as 8.0 and 0.5, are exact in both, so no rounding enters the comparison.
TEST(LSPTremoloAndVibratoSDF, GoldenBytesShortValuesAndOlderForms)
{
    LSPTremolo tremolo(8.0, 75);
    const std::string tremoloBytes = BaseContainer(false) + ChunkBytes(8193, kSDFKindReal, FloatBody(8.0f)) +
                                     ChunkBytes(8194, kSDFKindInt, IntBody(75));
    EXPECT_EQ(SavedChunks(tremolo), tremoloBytes);
    LSPVibrato vibrato(6.0, 0.5);
    const std::string vibratoBytes = BaseContainer(false) + ChunkBytes(8193, kSDFKindReal, FloatBody(6.0f)) +
                                     ChunkBytes(8194, kSDFKindReal, FloatBody(0.5f));
    EXPECT_EQ(SavedChunks(vibrato), vibratoBytes);

    LSPTremolo loadedTremolo(1.0, 1);
    ASSERT_TRUE(LoadChunks(loadedTremolo, tremoloBytes));
    EXPECT_EQ(loadedTremolo.GetIndexInPreset(), 1);
    LSPVibrato loadedVibrato;
    ASSERT_TRUE(LoadChunks(loadedVibrato, vibratoBytes));
    EXPECT_EQ(loadedVibrato.GetIndexInPreset(), 1);

    // An empty frequency becomes 0 instead of keeping the value it had.
    LSPTremolo wide;
    ASSERT_TRUE(LoadChunks(wide, ChunkBytes(8193, kSDFKindReal, "") + ChunkBytes(8194, kSDFKindInt, IntBody(0x10032))));
    EXPECT_EQ(wide.GetFrequency(), 0.0);
    EXPECT_EQ(wide.GetDepth(), 0x32);  // the low 16 bits

    LSPVibrato old;
    LoadOlderForm(old, ChunkBytes(1, kSDFKindReal, FloatBody(3.0f)) + ChunkBytes(2, kSDFKindReal, FloatBody(0.25f)));
    EXPECT_EQ(old.GetIndexInPreset(), 2);
    LSPTremolo oldTremolo;
    // The one-byte depth is too short for an int and gives 0, replacing the default of 100.
    LoadOlderForm(oldTremolo, ChunkBytes(1, kSDFKindReal, FloatBody(4.0f)) + ChunkBytes(2, kSDFKindInt, "x"));
    EXPECT_EQ(oldTremolo.GetFrequency(), 4.0);
    EXPECT_EQ(oldTremolo.GetDepth(), 0);

    for (std::size_t cut = 1; cut < 20; cut += 3) {
        LSPVibrato cutShort;
        EXPECT_FALSE(LoadCutShort(cutShort, vibratoBytes, cut)) << cut;
        // A failed load may leave some fields set; the stage must still open and render with
        // whatever they hold.
        LSoundSource stage = OpenOver(cutShort, Impulse(2000, 2), 2);
        ReadAll(stage, 2000);
    }
}

} // namespace
