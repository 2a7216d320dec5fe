/*
 * Pins down the exact integer results of the buffer level, gain and decibel helpers. Literal
 * sample arrays go straight into the peak, mean square and gain functions, with expected values
 * chosen at rounding, tie, saturation and empty-buffer boundaries. Two parameterized suites run
 * the same assertions over tables of cases, one for the frame a peak is found in and one for
 * decibel factors. No state is carried from one test to another, so they can run in any order.
 */
#include "LBufferLevels.h"
#include "LdB.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

TEST(BufferPeak, IsTheLargestMagnitude)
{
    const int mixed[] = {3, -7, 5};
    EXPECT_EQ(GetBufferPeak(mixed, 3, 1), 7);
    const int zeros[] = {0, 0, 0, 0};
    EXPECT_EQ(GetBufferPeak(zeros, 2, 2), 0);
    EXPECT_EQ(GetBufferPeak(mixed, 0, 1), 0);
    const int allNegative[] = {-1, -2};
    EXPECT_EQ(GetBufferPeak(allNegative, 2, 1), 2);
}

TEST(BufferPeak, MostNegativeSampleIsHeldAtTheLargestValue)
{
    const int extreme[] = {INT_MIN, 5};
    // The magnitude of INT_MIN is 2^31, one more than an int can hold, so the result saturates.
    EXPECT_EQ(GetBufferPeak(extreme, 2, 1), INT_MAX);
}

// One row of the peak search table; values are interleaved, and frame counts whole frames, not
// single values.
struct PeakFrameCase {
    const char* name;
    std::vector<int> values;
    unsigned char channels;
    int peak;
    int frame;
};

class BufferPeakFrame : public testing::TestWithParam<PeakFrameCase> {};

TEST_P(BufferPeakFrame, ReportsTheFrameOfTheFirstOccurrence)
{
    const PeakFrameCase& c = GetParam();
    // Starts at a value no case expects, so the empty case shows that the call stores 0 even when
    // there is nothing to scan.
    int frame = -1;
    const int frames = static_cast<int>(c.values.size()) / c.channels;
    EXPECT_EQ(GetBufferPeak(c.values.data(), frames, c.channels, frame), c.peak);
    EXPECT_EQ(frame, c.frame);
}

// On equal magnitudes the positive value decides the frame, even if the negative one comes
// earlier: in {1, -9, 4, 9, 2, 3} with two channels, 9 at index 3 gives frame 1 although -9 sits
// in frame 0.
INSTANTIATE_TEST_SUITE_P(
    Table, BufferPeakFrame,
    testing::Values(PeakFrameCase{"TieGoesToTheLargestValue", {-5, 5}, 1, 5, 1},
                    PeakFrameCase{"LaterLargestWinsATie", {1, -9, 4, 9, 2, 3}, 2, 9, 1},
                    PeakFrameCase{"SmallestWins", {1, -9, 4, 2}, 2, 9, 0},
                    PeakFrameCase{"FirstOccurrenceOfTheLargest", {7, 1, 7, 1}, 1, 7, 0},
                    PeakFrameCase{"FirstOccurrenceOfTheSmallest", {-3, -8, -8, 0}, 1, 8, 1},
                    PeakFrameCase{"Empty", {}, 1, 0, 0}),
    [](const testing::TestParamInfo<PeakFrameCase>& info) { return std::string(info.param.name); });

TEST(BufferPeak, OneChannelOfAnInterleavedBuffer)
{
    const int stereo[] = {1, -9, 4, 2};
    // Channel 1 holds -9 and 2, channel 0 holds 1 and 4.
    EXPECT_EQ(GetBufferPeakChan(1, stereo, 2, 2), 9);
    EXPECT_EQ(GetBufferPeakChan(0, stereo, 2, 2), 4);
    EXPECT_EQ(GetBufferPeakChan(0, stereo, 4, 1), 9) << "mono takes the whole buffer";
    EXPECT_EQ(GetBufferPeakChan(2, stereo, 2, 2), 0) << "a channel the buffer lacks";
}

TEST(BufferMeanSquare, DropsTheLowPartsBelow2To13)
{
    const std::vector<int> fullScale(1000, 0x7FFF0);
    // 0x7FFF0 >> 5 is 16383, whose square 268402689 loses its lowest bit when the part below 2^13
    // is dropped.
    EXPECT_EQ(GetBufferMeanSquare(fullScale.data(), 1000, 1), 268402688u);
    EXPECT_EQ(GetBufferMeanSquare(fullScale.data(), 0, 1), 0u);
}

TEST(BufferMeanSquare, StaysExactAboveSixteenBitFullScale)
{
    // (0x180000 >> 5)^2 = 0x90000000 overflows a 32-bit signed square.
    const std::vector<int> loud(64, -0x180000);
    EXPECT_EQ(GetBufferMeanSquare(loud.data(), 32, 2), 0x90000000u);
    const std::vector<int> extreme(8, INT_MIN);
    // INT_MIN >> 5 is -2^26 and its square 2^52, so the result is held at the unsigned maximum.
    EXPECT_EQ(GetBufferMeanSquare(extreme.data(), 8, 1), 0xFFFFFFFFu);
}

TEST(BufferMeanSquare, OneChannel)
{
    const int stereo[] = {0x7FFF0, 0, 0x7FFF0, 0};
    EXPECT_EQ(GetBufferMeanSquareChan(0, stereo, 2, 2), 268402688u);
    EXPECT_EQ(GetBufferMeanSquareChan(1, stereo, 2, 2), 0u);
    EXPECT_EQ(GetBufferMeanSquareChan(0, stereo, 0, 2), 0u);
    // Two of the four values are loud, so the mean is half of 268402688.
    EXPECT_EQ(GetBufferMeanSquareChan(0, stereo, 4, 1), 134201344u) << "mono takes the whole buffer";
}

TEST(GainQuick, ScalesBy512thsRoundingDown)
{
    std::vector<int> values = {-3, 3, 100, -100, 0x7FFF0};
    GainAudioBufferQuick(256, values.data(), static_cast<int>(values.size()));
    // Rounding goes towards minus infinity, not zero: -3 * 256 / 512 is -1.5 and becomes -2, while
    // 1.5 becomes 1.
    EXPECT_EQ(values, (std::vector<int>{-2, 1, 50, -50, 0x3FFF8}));

    std::vector<int> unity = {-3, 7};
    GainAudioBufferQuick(512, unity.data(), 2);
    EXPECT_EQ(unity, (std::vector<int>{-3, 7}));
}

TEST(GainQuick, LargeGainsNeitherWrapNorOverflow)
{
    // 4096 x 0x100000 = 2^32 overflows a 32-bit product.
    std::vector<int> values = {0x100000, -0x100000, INT_MAX};
    GainAudioBufferQuick(4096, values.data(), 3);
    // A gain of 4096 is a factor of 8, which INT_MAX cannot take, so it stays at the limit.
    EXPECT_EQ(values, (std::vector<int>{0x800000, -0x800000, INT_MAX}));
}

struct DbCase {
    int dB;
    int amplitude;
    int power;
};

class DecibelTable : public testing::TestWithParam<DbCase> {};

TEST_P(DecibelTable, HoldsQ24Factors)
{
    const DbCase& c = GetParam();
    const LdB<signed char> level(static_cast<signed char>(c.dB));
    EXPECT_EQ(level.GetAmplitudeQ24(), c.amplitude);
    if (c.power >= 0) {
        EXPECT_EQ(level.GetPowerQ24(), c.power);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DecibelTable,
                         testing::Values(DbCase{0, 0x1000000, 0x1000000}, DbCase{-6, 0x804DCE, 0x404DE6},
                                         DbCase{-20, 0x19999A, 0x28F5C}, DbCase{-126, 8, 0},
                                         DbCase{42, 0x7DE47D94, 0x7FFFFFFF}, DbCase{43, 0x7FFFFFFF, 0x7FFFFFFF},
                                         DbCase{127, 0x7FFFFFFF, 0x7FFFFFFF}, DbCase{-127, 0, 0},
                                         DbCase{-128, 0, 0}),
                         [](const testing::TestParamInfo<DbCase>& info) {
                             // Test names may not contain a minus sign, so -6 becomes "Minus6dB".
                             const int dB = info.param.dB;
                             return (dB < 0 ? "Minus" : "") + std::to_string(dB < 0 ? -dB : dB) + "dB";
                         });

TEST(DecibelTable, GainIn512thsIsTheAmplitudeShiftedRightBy15)
{
    EXPECT_EQ(LdB<signed char>(0).GetGain512(), 512);
    // Shifting Q24 by 15 leaves 9 fraction bits, hence 512ths; here the result is 256.
    EXPECT_EQ(LdB<signed char>(-6).GetGain512(), 0x804DCE >> 15);
    EXPECT_EQ(LdB<signed char>(LdB<signed char>::kSilence).GetGain512(), 0);
    EXPECT_EQ(&LdB<signed char>::GetTable(), &LdB<signed char>::GetTable()) << "one shared table";
}

TEST(DecibelTable, AmplitudeRisesWithEveryDecibel)
{
    const LdBTable& table = LdB<signed char>::GetTable();
    // Strict growth holds only between the ends: -128 and -127 are both zero, and 43 and 127 share
    // the saturated value.
    for (int dB = -126; dB < 42; ++dB)
        ASSERT_LT(table.Amplitude(static_cast<signed char>(dB)), table.Amplitude(static_cast<signed char>(dB + 1)))
            << dB;
}

} // namespace
