/*
 * Exercises a stage that changes tempo while keeping pitch, by joining short grains of the
 * upstream under a cosine fade. The tests open it through LSPSpeed, then judge it from outside by
 * its output, positions and upstream seeks, and from inside by its grain, step, fade table and
 * history. Many expected numbers rest on a mono grain of 490 frames, which is 44100 / 90.
 */
#include "LSPSpeed.h"
#include "LSRCSpeed.h"
#include "TempoTestSignals.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The cast is unchecked, so the source must have been opened by LSPSpeed; even at speed 1.0 that
// has to yield a real stage.
LSRCSpeed* Stage(LSoundSource& source)
{
    return static_cast<LSRCSpeed*>(source.Get());
}

TEST(LSRCSpeed, GrainFollowsTheRate)
{
    struct Case {
        int rate;
        int channels;
        int grainSamples;
    };
    // A grain is rate / 90 in whole frames, times the channels: 8000 gives 88, or 176 in stereo.
    // The frame count is held between 20 and 2730: 1000 / 90 would be 11, and 245790 / 90 would be
    // 2731.
    const Case cases[] = {
        {44100, 2, 980}, {44100, 1, 490}, {8000, 1, 88}, {8000, 2, 176},
        {192000, 1, 2133}, {245790, 1, 2730}, {400000, 1, 2730}, {1000, 1, 20},
    };
    for (const Case& c : cases) {
        LSoundSource upstream(new LValuesSource(std::vector<int>(1000 * c.channels), c.channels, 0x7FFF0, c.rate));
        LSoundSource stage = LSPSpeed(1.0).OpenSource(upstream);
        EXPECT_EQ(Stage(stage)->GetGrainSamples(), c.grainSamples) << c.rate;
    }
}

TEST(LSRCSpeed, FadeTableHoldsThenFallsAlongACosine)
{
    LSoundSource upstream(new LValuesSource(std::vector<int>(1000), 1));
    LSoundSource stage = LSPSpeed(1.0).OpenSource(upstream);
    const int* fade = Stage(stage)->GetFadeTable();
    EXPECT_EQ(fade[0], 1 << 24);
    EXPECT_EQ(fade[244], 1 << 24);
    EXPECT_EQ(fade[245], 1 << 24);  // i = 0 of the fade: cos 0
    EXPECT_EQ(fade[245 + 1], static_cast<int>((0.5 * std::cos(M_PI / 245) + 0.5) * 16777216.0 + 0.5));
    EXPECT_EQ(fade[489], static_cast<int>((0.5 * std::cos(M_PI * 244 / 245) + 0.5) * 16777216.0 + 0.5));
    // The last entry is about 690, not zero, because the fade stops one step short of cos pi.
    EXPECT_LT(fade[489], 1000);
}

TEST(LSRCSpeed, SpeedOneGivesTheInputBack)
{
    const std::vector<int> input = SineValues(440, 44100, 2);
    LSoundSource upstream(new LValuesSource(input, 2));
    LSoundSource stage = LSPSpeed(1.0, 1.0, LSoundTime(0), false).OpenSource(upstream);
    const std::vector<int> out = ReadAll(stage, 20000, 1000);
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR(out[i], input[i], 4) << i;  // the 12-bit split drops the low products
}

TEST(LSRCSpeed, KeepsPitchAndEachChannelAtAnySpeed)
{
    // Left a 500 Hz tone, right silence: a head that drifted onto the right channel
    // would show as sound on the right.
    std::vector<int> input = SineValues(500, 44100 * 4, 2);
    for (std::size_t i = 1; i < input.size(); i += 2)
        input[i] = 0;
    for (double speed : {1.0015, 1.3, 0.77, -1.0, -1.3, 2.0, 0.5}) {
        LSoundSource upstream(new LValuesSource(input, 2));
        // Negative speeds walk towards the start, so they begin at the end of the input to have
        // sound ahead of them.
        upstream.Seek(speed < 0 ? 44100 * 4 : 0);
        LSoundSource stage = LSPSpeed(speed).OpenSource(upstream);
        const std::vector<int> out = ReadAll(stage, 44100);
        double rightEnergy = 0;
        for (std::size_t i = 1; i < out.size(); i += 2)
            rightEnergy += std::abs(out[i]);
        EXPECT_EQ(rightEnergy, 0) << speed;
        EXPECT_GT(RootMeanSquare(out, 2, 0, 4410, 40000), kTestAmplitude / 3) << speed;
        // The tone stays near 500 Hz: each grain joins the next with a phase step of at
        // most half a cycle, 45 Hz at this grain. Resampling would have moved it to
        // 500 x |speed|.
        EXPECT_NEAR(MeasuredFrequency(out, 2, 0, 4410, 40000), 500, 46) << speed;
    }
}

TEST(LSRCSpeed, PositionsInOutputFramesScaleByTheSpeed)
{
    auto* upstreamNode = new SeekLogSource(std::vector<int>(100000), 1);
    LSoundSource upstream(upstreamNode);
    LSoundSource stage = LSPSpeed(2.0, 1.0, LSoundTime(0), true).OpenSource(upstream);
    EXPECT_EQ(stage.GetEndSample(), 50000);
    // Drops any seeks made while opening, so front() is the first one caused by Seek: output frame
    // 1000 x 2.0 is upstream frame 2000.
    upstreamNode->seeks.clear();
    stage.Seek(1000);
    ASSERT_FALSE(upstreamNode->seeks.empty());
    EXPECT_EQ(upstreamNode->seeks.front(), 2000);
    EXPECT_NEAR(stage.GetPositionSample(), 1000, 1);

    LSoundSource upstream2(new LValuesSource(std::vector<int>(100000), 1));
    LSoundSource plain = LSPSpeed(2.0, 1.0, LSoundTime(0), false).OpenSource(upstream2);
    EXPECT_EQ(plain.GetEndSample(), 100000);
}

TEST(LSRCSpeed, BackwardsStartsSevenGrainsBeforeTheUpstream)
{
    auto* upstreamNode = new SeekLogSource(std::vector<int>(100000), 1);
    LSoundSource upstream(upstreamNode);
    upstream.Seek(50000);
    // The upstream's own Seek is logged too; clearing it before the stage opens leaves the stage's
    // first seek in front, 50000 - 3430 = 46570.
    upstreamNode->seeks.clear();
    LSoundSource stage = LSPSpeed(-1.0, -1.0, LSoundTime(0), false).OpenSource(upstream);
    ASSERT_FALSE(upstreamNode->seeks.empty());
    EXPECT_EQ(upstreamNode->seeks.front(), 50000 - 7 * 490);
}

TEST(LSRCSpeed, FastSpeedSeeksForEveryGrain)
{
    auto* upstreamNode = new SeekLogSource(std::vector<int>(441000), 1);
    LSoundSource upstream(upstreamNode);
    LSoundSource stage = LSPSpeed(9.0, 9.0, LSoundTime(0), false).OpenSource(upstream);
    upstreamNode->seeks.clear();
    ReadAll(stage, 490 * 10);
    EXPECT_GE(upstreamNode->seeks.size(), 9u);
}

TEST(LSRCSpeed, RampChangesTheStepOncePerGrainUntilTheTarget)
{
    LSoundSource upstream(new LValuesSource(std::vector<int>(441000), 1));
    LSoundSource stage = LSPSpeed(1.0, 2.0, LSoundTime(1000), false).OpenSource(upstream);
    int previous = Stage(stage)->GetStepSamples();
    EXPECT_EQ(previous, 490);
    int changes = 0;
    // Each read is one grain long, so a step change shows between reads. The 120 grains make 58800
    // frames, about 1.33 seconds at 44100, enough for the step to settle at 490 x 2.0 = 980.
    for (int grain = 0; grain < 120; ++grain) {
        ReadAll(stage, 490, 490);
        const int step = Stage(stage)->GetStepSamples();
        EXPECT_GE(step, previous);
        changes += step != previous;
        previous = step;
    }
    EXPECT_EQ(previous, 980);
    EXPECT_GT(changes, 50);  // a glide, not a jump
}

TEST(LSRCSpeed, HistoryStaysBoundedOverManySmallReads)
{
    LSoundSource upstream(new LValuesSource(std::vector<int>(100), 1, 0x7FFF0, 44100, true));
    LSoundSource stage = LSPSpeed(1.5, 1.5, LSoundTime(0), false).OpenSource(upstream);
    std::vector<int> out(3);
    // Three times as many reads as the history may hold, so the count can only stand at the limit
    // if older entries are dropped.
    for (int i = 0; i < 3 * LSRCSpeed::kHistoryChunks; ++i)
        stage.Read(out.data(), 3);
    EXPECT_EQ(Stage(stage)->GetHistoryCount(), LSRCSpeed::kHistoryChunks);
    stage.Seek(0);
    EXPECT_EQ(Stage(stage)->GetHistoryCount(), 0);
}

TEST(LSRCSpeed, OutputOffsetsTurnIntoUpstreamOffsetsThroughTheHistory)
{
    LSoundSource upstream(new LValuesSource(std::vector<int>(441000), 1));
    LSoundSource stage = LSPSpeed(2.0, 2.0, LSoundTime(0), false).OpenSource(upstream);
    ReadAll(stage, 4900, 490);
    const int here = stage.GetPositionSample();
    struct Case {
        int offset;
        int upstreamOffset;
    };
    // At speed 2.0 backward offsets double, also inside a grain (-100 gives -200) and beyond the
    // 4900 frames read (-5000 gives -10000). The forward offset passes unchanged, 25 to 25.
    const Case cases[] = {{0, 0}, {25, 25}, {-490, -980}, {-100, -200}, {-4900, -9800}, {-5000, -10000}};
    for (const Case& c : cases)
        EXPECT_EQ(Stage(stage)->AdjustOffsetFromPosition(c.offset, here), c.upstreamOffset) << c.offset;
    // From a position 490 frames back, the newest grain is passed over first.
    EXPECT_EQ(Stage(stage)->AdjustOffsetFromPosition(-490, here - 490), -980);
}

} // namespace
