#include "LConvertRateBase.h"
#include "LSPConvertRate.h"
#include "LSPConvertSourceRateChannels.h"
#include "LSRCConvertRate.h"
#include "LSinkConvertRate.h"
#include "LSinkConvertRateBase.h"
#include "TestSources.h"
#include "support/LToneSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

std::vector<int> ReadAll(const LSoundSource& source, int frames)
{
    std::vector<int> out(static_cast<size_t>(frames) * source.GetChannels());
    for (int done = 0; done < frames;) {
        const int n = std::min(4096, frames - done);
        source.Read(out.data() + static_cast<long>(done) * source.GetChannels(), n);
        done += n;
    }
    return out;
}

LSoundSource Tone(int rate, unsigned char channels, double hz, double amplitude, int end = kEndlessFrame)
{
    return LSoundSource(new LToneSource(rate, channels, hz, amplitude, end));
}

struct RatioCase {
    int in, out;
    bool approximate;
    int phases, step;
};

TEST(ConvertRateDesign, RatioTable)
{
    const RatioCase cases[] = {
        {44100, 48000, false, 160, 147}, {48000, 44100, false, 147, 160}, {22050, 44100, false, 2, 1},
        {88200, 44100, false, 1, 2},     {192000, 88200, false, 147, 320}, {44100, 43235, true, 50, 51},
        // Large coprime rates: the exact phases would be 96001 (and products beyond
        // 32 bits), so the approximate ratio is used.
        {96001, 44100, false, 147, 320}, {44100, 44099, false, 1, 1},
    };
    for (const RatioCase& c : cases) {
        int L = 0, M = 0;
        LConvertRateBase::ChooseRatio(c.in, c.out, c.approximate, L, M);
        EXPECT_EQ(L, c.phases) << c.in << " -> " << c.out;
        EXPECT_EQ(M, c.step) << c.in << " -> " << c.out;
    }
}

TEST(ConvertRateDesign, OddRatePairsKeepTheTableSmall)
{
    LConvertRateBase design(44100, 44099, LSRCConvertRate::kTaps, false, false);
    EXPECT_LE(design.GetPhases(), LConvertRateBase::kMaxExactPhases);
    LConvertRateBase wide(192001, 191999, LSRCConvertRate::kTaps, false, false);
    EXPECT_LE(wide.GetPhases(), LConvertRateBase::kMaxExactPhases);
    EXPECT_GE(wide.GetStep(), 1);
}

TEST(ConvertRateDesign, RowsOfTheDoublingDesignHaveUnityGain)
{
    LConvertRateBase design(22050, 44100, LSRCConvertRate::kTaps, false, false);
    ASSERT_EQ(design.GetPhases(), 2);
    EXPECT_EQ(design.GetRow(0)[31], 63898);
    for (int i = 0; i < design.GetPhases(); ++i) {
        long sum = 0;
        for (int k = 0; k < design.GetTaps(); ++k)
            sum += design.GetRow(i)[k];
        EXPECT_GE(sum, 65532) << "row " << i;
        EXPECT_LE(sum, 65548) << "row " << i;
    }
}

struct LevelCase {
    int in, out;
    double hz;
    double amplitude;
    double tolerance = 0.0003;
};

// DC and sines keep their level through raising and reducing conversions, also
// near full scale where the buffered values are shifted down.
TEST(ConvertRateSource, LevelIsKeptWithinThreeHundredthsOfAPercent)
{
    const LevelCase cases[] = {
        {22050, 44100, 0, 0x40000},  {44100, 48000, 0, 0x7FFF0},   {48000, 44100, 0, -0x30000},
        {44100, 48000, 1000, 0x40000}, {48000, 44100, 1000, 0x40000}, {22050, 44100, 440, 0x7000},
        // Reductions by 2:1 and more have narrow rows whose gains spread more, and
        // the passband ripple of their shorter window (about 50 dB stopband).
        {96000, 44100, 0, 0x60000, 0.001}, {96000, 44100, 3000, 0x60000, 0.001},
    };
    for (const LevelCase& c : cases) {
        LSoundSource converted(new LSRCConvertRate(Tone(c.in, 2, c.hz, c.amplitude), c.out, false, false));
        const int frames = 8192;
        const std::vector<int> out = ReadAll(converted, frames);
        const int skip = 64;  // the filter's lead-in from silence
        for (int ch = 0; ch < 2; ++ch) {
            double level;
            if (c.hz == 0) {
                double sum = 0;
                for (int f = skip; f < frames; ++f)
                    sum += out[f * 2 + ch];
                level = sum / (frames - skip);
            } else {
                level = ToneAmplitude(out.data() + skip * 2, frames - skip, 2, ch, c.hz, c.out);
            }
            EXPECT_NEAR(level / c.amplitude, 1.0, c.tolerance) << c.in << " -> " << c.out << " at " << c.hz << " Hz";
        }
    }
}

struct AliasCase {
    int in, out;
    double hz;       // the input tone
    double aliasHz;  // where what leaks through lands in the output
    double minimumDb;
};

// Tones beyond the output band are rejected; the figures are recorded so that a
// weaker design shows up.
TEST(ConvertRateSource, RejectsWhatWouldAlias)
{
    const AliasCase cases[] = {
        {48000, 44100, 23000, 44100 - 23000, 45},  // above the new Nyquist frequency
        {44100, 48000, 10000, 44100 - 10000, 45},  // the image of raising the rate
        {96000, 44100, 30000, 44100 - 30000, 45},
    };
    for (const AliasCase& c : cases) {
        LSoundSource converted(new LSRCConvertRate(Tone(c.in, 1, c.hz, 0x40000), c.out, false, false));
        const int frames = 8192;
        const std::vector<int> out = ReadAll(converted, frames);
        const double leak = ToneAmplitude(out.data() + 64, frames - 64, 1, 0, c.aliasHz, c.out);
        const double rejectionDb = 20 * std::log10(0x40000 / std::max(leak, 1e-3));
        std::printf("alias rejection %d -> %d, %g Hz: %.1f dB\n", c.in, c.out, c.hz, rejectionDb);
        EXPECT_GE(rejectionDb, c.minimumDb) << c.in << " -> " << c.out;
    }
}

TEST(ConvertRateSource, SeekLandsWhereContinuousReadingIs)
{
    // Below 0x8000 no shift is applied, so both paths compute the same integers.
    LSoundSource continuous(new LSRCConvertRate(Tone(44100, 2, 997, 0x7000), 48000, false, false));
    const std::vector<int> all = ReadAll(continuous, 3000);
    LSoundSource sought(new LSRCConvertRate(Tone(44100, 2, 997, 0x7000), 48000, false, false));
    for (int target : {1000, 161, 0, 2500}) {
        sought.Seek(target);
        EXPECT_EQ(sought.GetPositionSample(), target);
        const std::vector<int> part = ReadAll(sought, 300);
        EXPECT_EQ(sought.GetPositionSample(), target + 300);
        for (int i = 0; i < 600 && target * 2 + i < static_cast<int>(all.size()); ++i)
            ASSERT_EQ(part[i], all[target * 2 + i]) << "seek " << target << " value " << i;
    }
}

TEST(ConvertRateSource, SeekToZeroStartsTheUpstreamBeforeItsStart)
{
    auto* tone = new LToneSource(44100, 1, 0, 1000, 44100);
    LSoundSource converted(new LSRCConvertRate(LSoundSource(tone), 48000, false, false));
    converted.Seek(0);
    ASSERT_FALSE(tone->seeks.empty());
    EXPECT_EQ(tone->seeks.back(), -32);
    EXPECT_EQ(tone->GetPositionSample(), -1);  // 31 frames of history read
    EXPECT_EQ(converted.GetPositionSample(), 0);
}

TEST(ConvertRateSource, PositionAndEndFollowTheRatio)
{
    LSoundSource converted(new LSRCConvertRate(Tone(44100, 2, 0, 100, 44100), 48000, false, false));
    EXPECT_EQ(converted.GetPositionSample(), 0);
    EXPECT_EQ(converted.GetEndSample(), 48000);
    ReadAll(converted, 1234);
    EXPECT_EQ(converted.GetPositionSample(), 1234);
    LSoundSource endless(new LSRCConvertRate(Tone(44100, 2, 0, 100), 48000, false, false));
    EXPECT_EQ(endless.GetEndSample(), kEndlessFrame);
}

struct CeilingCase {
    int upstreamCeiling, expected;
};

TEST(ConvertRateSource, CeilingAndStatus)
{
    const CeilingCase cases[] = {{0x7FFF0, 0xFFFE0}, {0x100000, 0x200000}, {0x200000, 0x200000}};
    for (const CeilingCase& c : cases) {
        LSoundSource upstream(new LToneSource(44100, 1, 0, 0, 100, c.upstreamCeiling));
        LSoundSource converted(new LSRCConvertRate(upstream, 48000, false, false));
        EXPECT_EQ(converted.GetPeakCeiling(), c.expected);
        EXPECT_FALSE(converted.Error());
    }
    LSoundSource badRate(new LSRCConvertRate(Tone(44100, 1, 0, 0), 0, false, false));
    EXPECT_EQ(badRate.GetSampleRate(), 44100);
    EXPECT_EQ(badRate.GetStatus(), kSoundStatusBadFormat);
    LSoundSource broken(new LSRCConvertRate(LSoundSource(kSoundStatusCannotOpen), 48000, false, false));
    EXPECT_EQ(broken.GetStatus(), kSoundStatusUpstreamError);
    const std::vector<int> silence = ReadAll(broken, 100);
    for (int v : silence)
        ASSERT_EQ(v, 0);
}

TEST(ConvertRateProcess, SameRateAndErrorsPassThrough)
{
    LSoundSource same = Tone(44100, 2, 0, 0);
    LSPConvertRate convert(44100);
    EXPECT_TRUE(convert.OpenSource(same).IsSameNode(same));
    LSoundSource broken(kSoundStatusCannotOpen);
    EXPECT_TRUE(convert.OpenSource(broken).IsSameNode(broken));
}

TEST(ConvertRateProcess, ReductionsBeyondFourToOneUseTwoStages)
{
    LSoundSource source = Tone(192000, 2, 1000, 0x40000);
    LSoundSource original = source;
    LSPConvertRate convert(44100);
    LSoundSource converted = convert.OpenSource(source);
    EXPECT_FALSE(source.IsSameNode(original));  // the caller's handle holds the first stage
    EXPECT_EQ(source.GetSampleRate(), 88200);
    EXPECT_EQ(converted.GetSampleRate(), 44100);
    auto* last = dynamic_cast<LSRCConvertRate*>(converted.Get());
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->GetUpstream().IsSameNode(source));
    const std::vector<int> out = ReadAll(converted, 8192);
    // Two reducing designs in a row: their ripples add.
    EXPECT_NEAR(ToneAmplitude(out.data() + 256, 8192 - 256, 2, 0, 1000, 44100) / 0x40000, 1.0, 0.001);
    LSoundSource dc = Tone(192000, 1, 0, 0x40000);
    const std::vector<int> level = ReadAll(convert.OpenSource(dc), 4096);
    for (int f = 256; f < 4096; ++f)
        ASSERT_NEAR(level[f], 0x40000, 0x40000 * 0.001) << f;

    LSoundSource fourToOne = Tone(176400, 1, 0, 0);
    LSoundSource kept = fourToOne;
    convert.OpenSource(fourToOne);
    EXPECT_TRUE(fourToOne.IsSameNode(kept));  // exactly 4:1 is one stage
}

struct ChainCase {
    int rate;
    unsigned char channels;
    int targetRate;
    unsigned char targetChannels;
};

TEST(ConvertSourceRateChannels, ReachesRateAndChannels)
{
    const ChainCase cases[] = {{22050, 1, 44100, 2}, {48000, 6, 44100, 2}, {44100, 2, 44100, 1}, {44100, 2, 44100, 2}};
    for (const ChainCase& c : cases) {
        LSoundSource source = Tone(c.rate, c.channels, 0, 0x1000);
        LSoundSource original = source;
        LSPConvertSourceRateChannels(c.targetRate, c.targetChannels, source);
        EXPECT_EQ(source.GetSampleRate(), c.targetRate);
        EXPECT_EQ(source.GetChannels(), c.targetChannels);
        EXPECT_EQ(source.IsSameNode(original), c.rate == c.targetRate && c.channels == c.targetChannels);
    }
    LSoundSource broken(kSoundStatusCannotOpen);
    LSoundSource before = broken;
    LSPConvertSourceRateChannels(48000, 2, broken);
    EXPECT_TRUE(broken.IsSameNode(before));
}

// Keeps the sizes of the blocks it is given.
class LBlockSink : public LCollectSink {
public:
    using LCollectSink::LCollectSink;
    int Write(const int* buffer, int frames) override
    {
        blocks.push_back(frames);
        return LCollectSink::Write(buffer, frames);
    }
    void Seek(int frame) override { seeks.push_back(frame); }
    std::vector<int> blocks;
    std::vector<int> seeks;
};

TEST(ConvertRateSink, WritesTheDownstreamRateInBlocksOfAtMost8192)
{
    auto* collect = new LBlockSink(48000, 2);
    LSoundSink downstream(collect);
    {
        LSinkConvertRate factory(44100);
        LSoundSink converting = factory.OpenSink(downstream, false);
        ASSERT_FALSE(converting.IsSameNode(downstream));
        std::vector<int> dc(8192 * 2, 0x40000);
        for (int written = 0; written < 44100;) {
            const int n = std::min(8192, 44100 - written);
            EXPECT_EQ(converting.Write(dc.data(), n), n);
            written += n;
        }
        EXPECT_EQ(converting.GetFramesWritten(), 44100);
    }  // the last handle flushes
    const long frames = static_cast<long>(collect->values.size()) / 2;
    EXPECT_NEAR(frames, 48000, 16);
    for (int b : collect->blocks)
        EXPECT_LE(b, 8192);
    // The short 15-tap rows sum to within about 0.2 % of unity.
    for (long f = 32; f < 47000; ++f)
        ASSERT_NEAR(collect->values[f * 2], 0x40000, 0x40000 * 0.002) << f;
}

TEST(ConvertRateSink, SameRateIsTheSinkItselfAndSeekMapsTheFrame)
{
    LSoundSink direct(new LBlockSink(44100, 2));
    EXPECT_TRUE(LSinkConvertRate(44100).OpenSink(direct, false).IsSameNode(direct));

    auto* collect = new LBlockSink(48000, 1);
    LSoundSink downstream(collect);
    LSoundSink converting = LSinkConvertRate(44100).OpenSink(downstream, false);
    converting.Seek(44100);
    ASSERT_EQ(collect->seeks.size(), 1u);
    EXPECT_EQ(collect->seeks[0], 48000);
    EXPECT_EQ(converting.GetFramesWritten(), 44100);
}

TEST(ConvertRateSink, StartsAtTheDownstreamsWrittenTime)
{
    auto* collect = new LBlockSink(48000, 1);
    LSoundSink downstream(collect);
    std::vector<int> zeros(24000, 0);
    downstream.Write(zeros.data(), 24000);  // half a second
    LSoundSink converting = LSinkConvertRate(44100).OpenSink(downstream, false);
    EXPECT_EQ(converting.GetFramesWritten(), 22050);
}

} // namespace
