/*
 * Tests an echo that feeds its output back through a delay line, so one impulse returns at fixed
 * intervals, each time weaker. The settings hold a gain in percent and a time in milliseconds;
 * opening them creates a stage that turns these into a delay length in samples and a feedback
 * factor in 512ths. The first tests check the samples, the later ones parameters, presets, stage
 * lifetime and file loading. Limits apply at more than one level: the setters hold values in
 * range, and the stage does so again for whatever reaches it.
 */
#include "EffectRun.h"
#include "LSPEcho.h"
#include "LSRCEcho.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>

namespace {

TEST(LSRCEcho, ImpulseComesBackHalvedEveryDelayOnItsOwnChannel)
{
    LSPEcho echo(50, 100);
    LSoundSource stage = OpenOver(echo, Impulse(20000, 2), 2);
    // 100 ms is 4410 frames, which is no multiple of the 1000-frame reads, so repeats fall inside
    // a block and the delay line must carry over from one read to the next.
    const std::vector<int> out = ReadAll(stage, 20000, 1000);
    struct Row {
        int frame;
        int left;
    };
    const Row rows[] = {{0, 1 << 19}, {4410, 1 << 18}, {8820, 1 << 17}, {13230, 1 << 16}, {17640, 1 << 15}};
    // Every sample is compared, not just the peaks. The impulse is on the left, so odd indices
    // must stay 0 and would reveal a repeat leaking to the other channel.
    for (std::size_t i = 0; i < out.size(); ++i) {
        int expected = 0;
        for (const Row& row : rows)
            if (i == static_cast<std::size_t>(row.frame) * 2)
                expected = row.left;
        ASSERT_EQ(out[i], expected) << "sample " << i;
    }
}

TEST(LSRCEcho, DelayLengthAndFeedbackFollowRateChannelsTimeAndGain)
{
    struct Row {
        int rate;
        int channels;
        int gain;
        int timeMs;
        int length;
        int feedback;
    };
    // The length counts samples over all channels, with the time held to 1 to 4000 ms and the
    // result to at least 20: 44100 x 2 x 0.1 s = 8820, while 1 ms at 8 kHz is 8 and becomes 20.
    // The feedback is gain x 512 / 100 rounded down, with the gain held to 1 to 99: 10 gives 51,
    // and 500 gives 506.
    const Row rows[] = {
        {44100, 2, 50, 100, 8820, 256},   {8000, 1, 99, 0, 20, 506},       {8000, 1, 50, -40, 20, 256},
        {44100, 2, 10, 5000, 352800, 51}, {48000, 1, 75, 1500, 72000, 384}, {22050, 2, 40, 1, 44, 204},
        {44100, 1, 500, 50, 2205, 506},   {44100, 1, -3, 50, 2205, 5},
    };
    for (const Row& row : rows) {
        LSoundSource upstream(new LValuesSource({0}, static_cast<unsigned char>(row.channels), 0x200000, row.rate));
        // The stage is built directly because LSPEcho would already have corrected values such as
        // 500 or -40.
        LSRCEcho stage(upstream, row.gain, row.timeMs);
        EXPECT_EQ(stage.GetDelayLength(), row.length) << row.rate << " " << row.timeMs;
        EXPECT_EQ(stage.GetFeedback512(), row.feedback) << row.gain;
    }
}

TEST(LSRCEcho, NegativeRepeatsDieOutToSilence)
{
    LSPEcho echo(50, 1);  // 8 frames at 8 kHz, raised to the 20-sample minimum
    LSoundSource stage = OpenOver(echo, Impulse(400, 1, 0, 0, -1000), 1, 8000);
    const std::vector<int> out = ReadAll(stage, 400);
    // Halving rounds toward zero, so -125 becomes -62 and -1 becomes 0. Rounding down would hold
    // the tail at -1 for good.
    const int expected[] = {-1000, -500, -250, -125, -62, -31, -15, -7, -3, -1, 0, 0};
    for (int r = 0; r < 12; ++r)
        EXPECT_EQ(out[20 * r], expected[r]) << r;
}

TEST(LSRCEcho, SeekSilencesPendingRepeats)
{
    LSPEcho echo(50, 100);
    LSoundSource stage = OpenOver(echo, Impulse(9000, 1), 1);
    // Playing the whole length leaves repeats waiting in the delay line, which the seek has to
    // clear. Otherwise old sound would be added to the new repeat at frame 4410.
    ReadAll(stage, 9000);
    stage.Seek(0);
    const std::vector<int> out = ReadAll(stage, 9000);
    EXPECT_EQ(out[0], 1 << 19);
    EXPECT_EQ(out[4410], 1 << 18);  // only the new repeat, nothing left from before
    EXPECT_EQ(out[100], 0);
}

TEST(LSRCEcho, FullScaleInputAtTheHighestGainNeverWraps)
{
    LSPEcho echo(99, 1);
    std::vector<int> loud(44100, INT_MAX / 2);
    // With feedback 506 / 512 a constant input would build up to about 85 times its size, far
    // beyond an int. The sum has to stop at the limit, because a wrapped value would drop below
    // the input.
    LSoundSource stage = OpenOver(echo, loud, 1);
    for (int v : ReadAll(stage, 44100))
        ASSERT_GE(v, INT_MAX / 2);
}

TEST(LSPEcho, ParametersPresetsAndCopy)
{
    LSPEcho echo;
    LSoundProcessParameter gain;
    LSoundProcessParameter time;
    echo.GetParameterByIndex(0, &gain);
    echo.GetParameterByIndex(1, &time);
    EXPECT_EQ(gain.type, kParamInt32);
    EXPECT_STREQ(gain.name, "Gain");
    EXPECT_STREQ(gain.unit, "%");
    EXPECT_EQ(IntValue(gain), 50);
    EXPECT_EQ(*static_cast<int*>(gain.max), 99);
    EXPECT_EQ(time.type, kParamTime);
    EXPECT_STREQ(time.name, "Time");
    EXPECT_STREQ(time.unit, "ms");
    EXPECT_EQ(IntValue(time), 100);
    EXPECT_EQ(*static_cast<int*>(time.max), 4000);

    const char* names[] = {"Living Room", "Cave", "Grand Canyon"};
    const int gains[] = {10, 40, 75};
    const int times[] = {50, 400, 750};
    for (int i = 0; i < 3; ++i) {
        char name[kSoundProcessTextBytes] = {};
        echo.GetPresetsName(i, name);
        EXPECT_STREQ(name, names[i]);
        echo.SetPreset(i);
        EXPECT_EQ(echo.GetGain(), gains[i]);
        EXPECT_EQ(echo.GetTime(), times[i]);
        // A fresh object given the same two numbers by hand reports the same preset, so the index
        // follows from the values.
        LSPEcho byHand;
        byHand.SetParameterByIndex(0, &gains[i]);
        byHand.SetParameterByIndex(1, &times[i]);
        EXPECT_EQ(byHand.GetIndexInPreset(), i);
    }
    // There are three presets, so index 3 is ignored and the last one stays in force.
    echo.SetPreset(3);
    EXPECT_EQ(echo.GetIndexInPreset(), 2);

    const int tooLoud = 250;
    echo.SetParameterByIndex(0, &tooLoud);
    EXPECT_EQ(echo.GetGain(), 99);
    // The constructor holds the time to 1 to 4000 ms, just as the setter holds the gain to 99.
    EXPECT_EQ(LSPEcho(50, 5000).GetTime(), 4000);
    EXPECT_EQ(LSPEcho(50, 0).GetTime(), 1);

    echo.SetBypass(true);
    std::unique_ptr<LSoundProcess> copy(echo.GetNewCopy());
    EXPECT_FALSE(copy->IsBypassed());
    EXPECT_EQ(copy->GetSoundProcessType(), 3);
    char name[kSoundProcessTextBytes];
    copy->GetName(name);
    EXPECT_STREQ(name, "Echo");
    EXPECT_EQ(static_cast<LSPEcho*>(copy.get())->GetGain(), 99);
}

TEST(LSPEcho, KeepsItsNewestStageAlive)
{
    LSoundSource stage;
    {
        LSPEcho echo;
        stage = OpenOver(echo, Impulse(10, 1), 1);
        EXPECT_EQ(echo.GetStage(), stage.Get());
        // The echo and the local handle each hold a reference. After the echo is gone the handle
        // alone keeps the stage.
        EXPECT_EQ(stage.GetReferenceCount(), 2);
    }
    EXPECT_EQ(stage.GetReferenceCount(), 1);
}

TEST(LSPEchoSDF, GoldenBytesAndRoundTrip)
{
    LSPEcho echo(40, 400);
    const std::string golden =
        BaseContainer(false) + ChunkBytes(8193, kSDFKindInt, IntBody(40)) + ChunkBytes(8194, kSDFKindInt, IntBody(400));
    EXPECT_EQ(SavedChunks(echo), golden);
    LSPEcho loaded;
    loaded.SetBypass(true);
    // The unknown chunk 8195 must be skipped, and the base container clears the bypass set before.
    // Gain 40 with 400 ms is then recognised as Cave.
    ASSERT_TRUE(LoadChunks(loaded, ChunkBytes(8195, kSDFKindInt, IntBody(7)) + golden));
    EXPECT_EQ(loaded.GetGain(), 40);
    EXPECT_EQ(loaded.GetTime(), 400);
    EXPECT_FALSE(loaded.IsBypassed());
    EXPECT_EQ(loaded.GetIndexInPreset(), 1);
}

TEST(LSPEchoSDF, GainsFromAFileAreHeldInRangeAndShortValuesFollowTheirRules)
{
    struct Row {
        std::string body;
        int gain;
    };
    // Unlike the time, the gain is brought into 1 to 99 while loading. A body too short for an int
    // gives 50, not 0.
    const Row rows[] = {{IntBody(100), 99}, {IntBody(1000000), 99}, {IntBody(0), 1}, {IntBody(-5), 1}, {"ab", 50}};
    for (const Row& row : rows) {
        LSPEcho loaded;
        ASSERT_TRUE(LoadChunks(loaded, ChunkBytes(8193, kSDFKindInt, row.body) + ChunkBytes(8194, kSDFKindInt, "x")));
        EXPECT_EQ(loaded.GetGain(), row.gain);
        EXPECT_EQ(loaded.GetTime(), 0);  // a short time reads as 0; the stage makes it 1 ms
        LSoundSource stage = OpenOver(loaded, Impulse(100, 1), 1, 8000);
        EXPECT_EQ(static_cast<LSRCEcho*>(stage.Get())->GetDelayLength(), 20);
    }
}

TEST(LSPEchoSDF, OlderFormTakesTheGainForAMissingTime)
{
    LSPEcho loaded;
    LoadOlderForm(loaded, ChunkBytes(1, kSDFKindInt, IntBody(75)) + ChunkBytes(2, kSDFKindInt, IntBody(750)));
    EXPECT_EQ(loaded.GetGain(), 75);
    EXPECT_EQ(loaded.GetTime(), 750);
    LSPEcho single;
    // The second value is too short to read, so the gain of 30 serves as the time as well.
    LoadOlderForm(single, ChunkBytes(1, kSDFKindInt, IntBody(30)) + ChunkBytes(2, kSDFKindInt, "zz"));
    EXPECT_EQ(single.GetTime(), 30);
}

TEST(LSPEchoSDF, CutShortFileIsAnErrorAndKeepsWhatCameBefore)
{
    const std::string saved = SavedChunks(LSPEcho(75, 750));
    for (std::size_t cut : {2u, 6u, 14u}) {  // inside the time's body, its header, the gain's body
        // Starts from values other than the saved ones, so a gain of 75 can only have come from
        // the file.
        LSPEcho loaded(10, 50);
        EXPECT_FALSE(LoadCutShort(loaded, saved, cut)) << cut;
        // With 14 bytes gone the gain itself is damaged, so its value is checked only for the
        // shorter cuts. After any failed load the effect must still open and play.
        if (cut < 14) {
            EXPECT_EQ(loaded.GetGain(), 75);
        }
        LSoundSource stage = OpenOver(loaded, Impulse(1000, 1), 1);
        ReadAll(stage, 1000);
    }
}

} // namespace
