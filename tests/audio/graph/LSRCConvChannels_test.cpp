/*
 * Checks the stage that changes a source's channel count: how samples are mapped, what it passes
 * on from the source, and when no stage is added. The tests wrap a table of known samples, convert
 * it through Convert and compare what ReadAll returns. The converted source reads from the one it
 * was given, so seeking one moves the other.
 */
#include "LSPConvChannels.h"
#include "TestSources.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> ReadAll(LSoundSource& source, int frames)
{
    std::vector<int> out(static_cast<size_t>(frames) * source.GetChannels());
    source.Read(out.data(), frames);
    return out;
}

// The converter is gone when this returns, so the source it opens must not depend on it.
LSoundSource Convert(LSoundSource source, unsigned char channels)
{
    LSPConvChannels converter(channels);
    return converter.OpenSource(source);
}

struct ChannelCase {
    const char* name;
    unsigned char from;
    unsigned char to;
    std::vector<int> in;
    std::vector<int> out;
};

class ChannelConversion : public testing::TestWithParam<ChannelCase> {};

TEST_P(ChannelConversion, MapsChannels)
{
    const ChannelCase& c = GetParam();
    LSoundSource source(new LTableSource(c.in, c.from, 32000));
    LSoundSource converted = Convert(source, c.to);
    EXPECT_FALSE(converted.IsSameNode(source));
    EXPECT_EQ(converted.GetChannels(), c.to);
    EXPECT_EQ(converted.GetSampleRate(), 32000);
    EXPECT_EQ(converted.GetPeakCeiling(), kPeakCeiling16Bit);
    // Counted in source frames; a conversion changes the values in a frame but not the number of
    // frames.
    const int frames = static_cast<int>(c.in.size()) / c.from;
    EXPECT_EQ(ReadAll(converted, frames), c.out);
    EXPECT_EQ(converted.GetPositionSample(), frames);
}

// Stereo to mono halves the sum and drops the fraction toward zero: -3 and -4 give -3, where a
// right shift would give -4. Near the limits the sum of two samples no longer fits in 32 bits, so
// it has to be formed in a wider type. The names become part of the test names, which allow no
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, ChannelConversion,
    testing::Values(
        ChannelCase{"StereoToMonoTruncatesTowardZero", 2, 1, {3, 4, -3, -4, 1, 0, -1, 0}, {3, -3, 0, 0}},
        ChannelCase{"StereoToMonoNearTheLimits", 2, 1, {0x7FFFFFFF, 0x7FFFFFFF, -0x7FFFFFFF - 1, -1},
                    {0x7FFFFFFF, -0x40000000}},
        ChannelCase{"MonoToStereoDuplicates", 1, 2, {5, -6}, {5, 5, -6, -6}},
        ChannelCase{"SixToTwoKeepsTheFirstChannels", 6, 2, {0, 1, 2, 3, 4, 5, 10, 11, 12, 13, 14, 15},
                    {0, 1, 10, 11}},
        ChannelCase{"SixToFourKeepsChannels0To3", 6, 4, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3}},
        ChannelCase{"StereoToFourRepeatsLeftRight", 2, 4, {7, 8, 9, 10}, {7, 8, 7, 8, 9, 10, 9, 10}},
        ChannelCase{"MonoToThreeRepeats", 1, 3, {4}, {4, 4, 4}},
        ChannelCase{"ThreeToMonoTakesTheFirst", 3, 1, {4, 5, 6}, {4}}),
    [](const testing::TestParamInfo<ChannelCase>& info) { return std::string(info.param.name); });

TEST(ChannelConversion, MonoToStereoAndBackReturnsTheSameSamples)
{
    // Doubling and then averaging gives (v + v) / 2 = v, also for odd and negative values.
    const std::vector<int> mono = {1, -1, 0x7FFF0, -0x7FFF0, 12345, -3};
    LSoundSource source(new LTableSource(mono, 1));
    LSoundSource back = Convert(Convert(source, 2), 1);
    EXPECT_EQ(back.GetChannels(), 1);
    EXPECT_EQ(ReadAll(back, static_cast<int>(mono.size())), mono);
}

TEST(ChannelConversion, SameCountErrorOrZeroTargetReturnsTheSameNode)
{
    LSoundSource stereo(new LTableSource({1, 2}, 2));
    EXPECT_TRUE(Convert(stereo, 2).IsSameNode(stereo));
    EXPECT_TRUE(Convert(stereo, 0).IsSameNode(stereo));
    LSoundSource broken(kSoundStatusCannotOpen);
    EXPECT_TRUE(Convert(broken, 2).IsSameNode(broken));
    // Convert takes its argument by value, so each call makes further handles; the count is back
    // to 1 only if each of them let go.
    EXPECT_EQ(stereo.GetReferenceCount(), 1) << "the returned references are released again";
}

TEST(ChannelConversion, StageForwardsPositionAndSeek)
{
    LSoundSource source(new LTableSource({1, 2, 3, 4, 5, 6}, 2));
    LSoundSource mono = Convert(source, 1);
    EXPECT_EQ(mono.GetEndSample(), 3);
    mono.Seek(2);
    EXPECT_EQ(source.GetPositionSample(), 2);
    // Frame 2 holds 5 and 6, whose half sum 5.5 becomes 5; the second frame lies past the end and
    // reads as silence.
    EXPECT_EQ(ReadAll(mono, 2), (std::vector<int>{5, 0}));
}

TEST(ChannelConversion, ReadsLongerThanTheBufferArriveWhole)
{
    // Sample i holds i, so mono frame f is (4f + 1) / 2 = 2f. No two frames are alike, and a piece
    // lost or repeated between buffers shows at once.
    std::vector<int> stereo(2 * 20000);
    for (size_t i = 0; i < stereo.size(); ++i)
        stereo[i] = static_cast<int>(i);
    LSoundSource source(new LTableSource(stereo, 2));
    LSoundSource mono = Convert(source, 1);
    const std::vector<int> out = ReadAll(mono, 20000);
    for (int f = 0; f < 20000; ++f)
        ASSERT_EQ(out[f], (stereo[2 * f] + stereo[2 * f + 1]) / 2) << f;
}

} // namespace
