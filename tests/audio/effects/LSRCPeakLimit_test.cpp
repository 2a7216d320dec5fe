/*
 * Checks two limiters that hold samples to a ceiling. The buffered one looks ahead in blocks, so
 * it reads further upstream than it delivers and reports that lag. The other shapes the gain
 * inside a read and carries an unfinished release into the next. Several tests read the gain back
 * by dividing the output by a quiet constant input, and a random test shared by both limiters
 * looks for a sample above the ceiling.
 */
#include "EffectTestSources.h"
#include "LSPPeakLimit.h"
#include "LSPPeakLimitNoBuffer.h"
#include "LSRCPeakLimit.h"
#include "LSRCPeakLimitNoBuffer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <random>

namespace {

constexpr int kCeiling = 0x7FFF0;
// Lies below the ceiling, so these samples need no reduction themselves and any change in them
// shows the gain.
constexpr int kQuiet = 100000;

TEST(LSPPeakLimit, OpensAStageOnlyOverSourcesThatCanExceedTheCeiling)
{
    LSPPeakLimit limit(kCeiling);
    LSoundSource narrow(new LValuesSource({1}, 2, kCeiling));
    // A declared peak equal to the ceiling cannot exceed it, so the source itself comes back.
    EXPECT_TRUE(limit.OpenSource(narrow).IsSameNode(narrow));
    LSoundSource wide(new LValuesSource({1}, 2, 0x200000));
    LSoundSource stage = limit.OpenSource(wide);
    EXPECT_FALSE(stage.IsSameNode(wide));
    EXPECT_EQ(stage.GetPeakCeiling(), kCeiling);
    // This ceiling is above the largest that the stage supports and is lowered to it.
    LSPPeakLimit high(0x500000);
    LSoundSource wider(new LValuesSource({1}, 2, 0x7FFFFFFF));
    EXPECT_EQ(high.OpenSource(wider).GetPeakCeiling(), LSRCPeakLimit::kLargestCeiling);
}

TEST(LSRCPeakLimit, BlockLengthFollowsTheRate)
{
    struct Case {
        int rate;
        bool streaming;
        int frames;
    };
    // Lengths are the rate over 35, or over 70 when streaming, with the fraction dropped: 8000 /
    // 35 = 228.57 gives 228. They are held between 16 and 8192, since 200 Hz would give 5 and
    // 1000000 Hz 28571.
    const Case cases[] = {{44100, false, 1260}, {44100, true, 630}, {8000, false, 228},
                          {200, false, 16}, {1000000, false, 8192}};
    for (const Case& c : cases) {
        auto* source = new LValuesSource({0}, 1, 0x200000, c.rate);
        // The flag is set through the raw pointer before the stage is built.
        source->streaming = c.streaming;
        LSoundSource upstream(source);
        LSRCPeakLimit stage(upstream, kCeiling);
        EXPECT_EQ(stage.GetBlockFrames(), c.frames) << c.rate;
        // A streaming source ends three blocks early, and the result may go below zero: 1 - 3 *
        // 630 = -1889.
        EXPECT_EQ(stage.GetEndSample(), c.streaming ? 1 - 3 * c.frames : 1);
    }
}

TEST(LSRCPeakLimit, SilenceAndQuietMaterialPassUnchanged)
{
    std::vector<int> values(2 * 10000);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<int>(i % 2001) * 200 - 200000;
    for (const std::vector<int>& input : {std::vector<int>(2 * 10000, 0), values}) {
        LSoundSource upstream(new LValuesSource(input, 2));
        LSoundSource stage = LSPPeakLimit(kCeiling).OpenSource(upstream);
        // Reads of 777 frames fall across the block edges, and exact equality also shows that the
        // buffering does not delay the output.
        EXPECT_EQ(ReadAll(stage, 10000, 777), input);
    }
}

TEST(LSRCPeakLimit, GainFallsAheadOfALoudBlockAndRecoversAfterIt)
{
    // Mono at 44100 Hz: blocks of 1260 frames; block 5 holds one sample of twice the ceiling.
    constexpr int n = 1260;
    std::vector<int> input(12 * n, kQuiet);
    input[5 * n + n / 2] = 2 * kCeiling;
    LSoundSource upstream(new LValuesSource(input, 1));
    LSoundSource stage = LSPPeakLimit(kCeiling).OpenSource(upstream);
    const std::vector<int> out = ReadAll(stage, 12 * n, 1000);
    // Holds only for frames whose input was kQuiet, not for the loud one.
    auto gainAt = [&](int frame) { return double(out[frame]) / kQuiet; };
    // Block 5 needs a gain of 0.5. A quarter of the drop comes in block 3, down to 0.875, and the
    // rest in block 4, so the gain is in place before the loud block starts. Blocks 6 and 7 mirror
    // this on the way up.
    EXPECT_DOUBLE_EQ(gainAt(3 * n - 1), 1.0);
    EXPECT_NEAR(gainAt(4 * n - 1), 0.875, 0.001);
    EXPECT_NEAR(gainAt(5 * n - 1), 0.5, 0.001);
    EXPECT_NEAR(gainAt(5 * n + 10), 0.5, 0.001);
    EXPECT_NEAR(gainAt(6 * n - 1), 0.5, 0.001);
    EXPECT_NEAR(gainAt(7 * n - 1), 0.875, 0.001);
    EXPECT_NEAR(gainAt(8 * n - 1), 1.0, 0.001);
    EXPECT_LE(out[5 * n + n / 2], kCeiling);
    EXPECT_GT(out[5 * n + n / 2], kCeiling - kCeiling / 100);
}

TEST(LSRCPeakLimit, PositionLagsByTheBufferedFramesAndCode4ReportsIt)
{
    std::vector<int> input(20000, kQuiet);
    LSoundSource upstream(new LValuesSource(input, 1));
    LSoundSource stage = LSPPeakLimit(kCeiling).OpenSource(upstream);
    EXPECT_EQ(stage.GetPositionSample(), 0);
    ReadAll(stage, 1500, 500);
    // Counts frames taken from upstream but not yet delivered. With blocks of 1260 the bounds
    // below are 2520 and 3780.
    const int lag = upstream.GetPositionSample() - stage.GetPositionSample();
    EXPECT_EQ(stage.GetPositionSample(), 1500);
    EXPECT_GE(lag, 2 * 1260);
    EXPECT_LE(lag, 3 * 1260);
    long held = 0;
    EXPECT_TRUE(stage.ControlMessage(kControlFramesBuffered, &held));
    EXPECT_EQ(held, lag);
    long position = 0;
    EXPECT_TRUE(stage.ControlMessage(kControlDelayCorrection, &position));
    EXPECT_EQ(position, lag);
    stage.Seek(5000);
    EXPECT_EQ(stage.GetPositionSample(), 5000);
    // The first frame after a seek is already sound, not silence from a buffer still to be filled.
    EXPECT_EQ(ReadAll(stage, 1)[0], kQuiet);
}

// Random blocks of quiet, loud and extreme samples, in random read sizes.
template <class OpenStage>
void ExpectNeverAboveTheCeiling(OpenStage open, unsigned seed)
{
    std::mt19937 random(seed);
    for (int channels : {1, 2}) {
        std::vector<int> input;
        for (int block = 0; block < 60; ++block) {
            const int frames = std::uniform_int_distribution<int>(1, 3000)(random);
            const int kind = std::uniform_int_distribution<int>(0, 3)(random);
            // Kind 0 stays at half the ceiling, kind 1 reaches four times it, kind 2 spans the int
            // range and kind 3 reaches about 64 times the ceiling.
            const int amplitude = kind == 0 ? kCeiling / 2 : (kind == 1 ? 4 * kCeiling : (kind == 2 ? INT_MAX : 0x2000000));
            std::uniform_int_distribution<int> sample(-amplitude, amplitude);
            // In kind 2 about one sample in 97 is forced to an end of the int range. INT_MIN can
            // come only from here, as the distribution stops at -INT_MAX.
            for (int i = 0; i < frames * channels; ++i)
                input.push_back(kind == 2 && random() % 97 == 0 ? (random() % 2 ? INT_MAX : INT_MIN) : sample(random));
        }
        const int total = static_cast<int>(input.size()) / channels;
        LSoundSource upstream(new LValuesSource(input, static_cast<unsigned char>(channels), INT_MAX));
        LSoundSource stage = open(upstream);
        std::vector<int> buffer(8192 * 2);
        // Runs at least 8192 frames past the end of the input, so that frames held back by the
        // buffered limiter are checked too.
        for (int done = 0; done < total + 8192;) {
            const int n = std::uniform_int_distribution<int>(1, 8192)(random);
            stage.Read(buffer.data(), n);
            // Widened before abs because the magnitude of INT_MIN does not fit an int.
            for (int i = 0; i < n * channels; ++i)
                ASSERT_LE(std::abs(static_cast<long long>(buffer[i])), kCeiling) << "frame " << done + i / channels;
            done += n;
        }
    }
}

TEST(LSRCPeakLimit, NoSampleAboveTheCeilingOnRandomLoudInput)
{
    for (unsigned seed = 1; seed <= 4; ++seed)
        ExpectNeverAboveTheCeiling([](LSoundSource& s) { return LSPPeakLimit(kCeiling).OpenSource(s); }, seed);
}

TEST(LSRCPeakLimitNoBuffer, NoSampleAboveTheCeilingOnRandomLoudInput)
{
    for (unsigned seed = 1; seed <= 4; ++seed)
        ExpectNeverAboveTheCeiling([](LSoundSource& s) { return LSPPeakLimitNoBuffer(kCeiling).OpenSource(s); },
                                   seed);
}

// Members are initialised in declaration order: the stage opens over upstream, and limiter points
// into the stage. Reordering them would use one before it is set. The limiter pointer owns
// nothing.
struct NoBufferRun {
    LSoundSource upstream;
    LSoundSource stage;
    LSRCPeakLimitNoBuffer* limiter;

    explicit NoBufferRun(std::vector<int> input)
        : upstream(new LValuesSource(std::move(input), 1, INT_MAX)),
          stage(LSPPeakLimitNoBuffer(kCeiling).OpenSource(upstream)),
          limiter(static_cast<LSRCPeakLimitNoBuffer*>(stage.Get()))
    {
    }
};

TEST(LSRCPeakLimitNoBuffer, OneLoudSampleRampsDownHoldsAndReleasesWithinTheBlock)
{
    std::vector<int> input(1024, kQuiet);
    // The hold aims at 90 percent of the ceiling, so a peak of four times the ceiling gets a gain
    // of 0.9 / 4 = 0.225.
    input[600] = 4 * kCeiling;
    NoBufferRun run(input);
    EXPECT_EQ(run.stage.GetPeakCeiling(), kCeiling);
    const std::vector<int> out = ReadAll(run.stage, 1024, 1024);
    // The fall spans the 256 frames before the peak, which makes 344 the last frame at full gain.
    for (int f = 0; f <= 344; ++f)
        ASSERT_EQ(out[f], kQuiet) << f;
    for (int f = 345; f < 600; ++f)
        ASSERT_LT(out[f], out[f - 1]) << f;
    const double hold = double(out[600]) / (4 * kCeiling);
    EXPECT_NEAR(hold, 0.225, 0.001);
    EXPECT_NEAR(double(out[599]) / kQuiet, 0.225, 0.005);
    // Frame 601 still has the hold gain. The release then climbs over 256 frames, and 857 is back
    // at full gain.
    for (int f = 602; f < 857; ++f)
        ASSERT_GT(out[f], out[f - 1]) << f;
    EXPECT_NEAR(double(out[856]) / kQuiet, 1.0, 0.005);
    for (int f = 857; f < 1024; ++f)
        ASSERT_EQ(out[f], kQuiet) << f;
    EXPECT_EQ(run.limiter->GetReleaseFramesLeft(), 0);
}

TEST(LSRCPeakLimitNoBuffer, LoudFirstFrameIsLimitedAtOnce)
{
    std::vector<int> input(100, kQuiet);
    // No frame precedes the peak, so there is no room for a ramp and the gain must start at its
    // hold value.
    input[0] = 4 * kCeiling;
    NoBufferRun run(input);
    const std::vector<int> out = ReadAll(run.stage, 100, 100);
    EXPECT_LE(out[0], kCeiling);
    EXPECT_NEAR(double(out[0]) / (4 * kCeiling), 0.225, 0.001);
    EXPECT_NEAR(double(out[1]) / kQuiet, 0.225, 0.01);
}

TEST(LSRCPeakLimitNoBuffer, ReleaseThatDoesNotFitCarriesIntoTheNextBlocks)
{
    std::vector<int> input(512 + 1024, kQuiet);
    // The peak is the last frame of the first read, which leaves the whole 256-frame release to
    // later reads.
    input[511] = 4 * kCeiling;
    NoBufferRun run(input);
    std::vector<int> out(1024);
    run.stage.Read(out.data(), 512);
    EXPECT_EQ(run.limiter->GetReleaseFramesLeft(), 256);
    run.stage.Read(out.data(), 100);  // shorter than the release: all touched
    EXPECT_EQ(run.limiter->GetReleaseFramesLeft(), 156);
    EXPECT_LT(out[99], kQuiet);
    // The remaining 156 frames of release end inside this read. Frame 155 is the last one still
    // reduced, by less than 1 percent.
    run.stage.Read(out.data(), 500);
    EXPECT_EQ(run.limiter->GetReleaseFramesLeft(), 0);
    EXPECT_LT(out[155], kQuiet);
    EXPECT_GT(out[155], kQuiet * 99 / 100);
    for (int f = 156; f < 500; ++f)
        ASSERT_EQ(out[f], kQuiet) << f;
}

TEST(LSRCPeakLimitNoBuffer, HoldGainInterpolatesTheDecibelTable)
{
    LSoundSource upstream(new LValuesSource({0}, 1, INT_MAX));
    LSRCPeakLimitNoBuffer tiny(upstream, 1);
    // Bringing INT_MAX down to 1 would take about -187 dB.
    EXPECT_EQ(tiny.HoldGain(INT_MAX), 0);  // far below the table
    LSRCPeakLimitNoBuffer limiter(upstream, kCeiling);
    // Gains are fixed point with 16777216, or 2^24, as 1.0. Twice the ceiling gives 0.9 / 2 =
    // 0.45.
    EXPECT_NEAR(limiter.HoldGain(2 * kCeiling) / 16777216.0, 0.45, 0.002);
    EXPECT_NEAR(limiter.HoldGain(INT_MAX) / 16777216.0 * INT_MAX, 0.9 * kCeiling, 0.01 * kCeiling);
}

TEST(LSRCPeakLimitBlockGain, PeakArithmeticNeverOverflows)
{
    // A peak at the ceiling keeps a gain of exactly 1.0, without the 90 percent margin of
    // HoldGain.
    EXPECT_EQ(LSRCPeakLimit::BlockGain(kCeiling, kCeiling), 16777216);
    EXPECT_NEAR(LSRCPeakLimit::BlockGain(2 * kCeiling, kCeiling) / 16777216.0, 0.5, 0.0001);
    const int gain = LSRCPeakLimit::BlockGain(INT_MAX, LSRCPeakLimit::kLargestCeiling);
    EXPECT_GT(gain, 0);
    // Gain times peak can pass the int range, so the cast has to come before the multiplication.
    EXPECT_LE(static_cast<long long>(gain) * INT_MAX / 16777216, LSRCPeakLimit::kLargestCeiling);
}

} // namespace
