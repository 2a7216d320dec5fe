/*
 * Checks the gain effect from its percentage parameter down to the samples. The effect stores its
 * gain in Q24, where 0x1000000 is 100 %, and the stage multiplies with a coarser Q9 factor, where
 * 512 is 100 %. Two helpers serve the tests: one turns a percentage into the stored gain, the
 * other runs samples through an opened stage. The chunk tests then show that a body which is too
 * short ends differently in the current form and in the older one.
 */
#include "EffectSDF.h"
#include "EffectTestSources.h"
#include "LSPGain.h"
#include "LSRCGain.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>

namespace {

// Goes through parameter 0, as a caller changing the setting would, so the conversion and its
// clamping are both included.
int GainOf(int percent)
{
    LSPGain gain;
    gain.SetParameterByIndex(0, &percent);
    return gain.GetGainQ24();
}

// Runs mono samples through a stage opened over a source with a ceiling of 0x7FFF0. The stage's
// own ceiling is handed back when a pointer is given.
std::vector<int> Amplify(int gainQ24, std::vector<int> samples, int* ceiling = nullptr)
{
    LSPGain gain(gainQ24);
    LSoundSource upstream(new LValuesSource(samples, 1, 0x7FFF0));
    LSoundSource stage = gain.OpenSource(upstream);
    if (ceiling)
        *ceiling = stage.GetPeakCeiling();
    return ReadAll(stage, static_cast<int>(samples.size()));
}

TEST(LSRCGain, SamplesFollowTheQ9Product)
{
    struct Case {
        int gainQ24;
        int in;
        int out;
    };
    // Q24 becomes Q9 by dropping 15 bits: 4194304 / 32768 = 128. A sample of -3 then gives -384 /
    // 512 = -0.75, which the shift takes down to -1. An excess of 0x7FFF is lost in the dropped
    // bits, hence exact unity.
    const Case cases[] = {
        {0x1000000, 123457, 123457},     // unity, bit for bit
        {0x1000000 + 0x7FFF, -3, -3},    // up to 100.19 % is still unity
        {4194304, 1 << 19, 1 << 17},     // 25 %
        {4194304, -3, -1},               // the shift rounds toward minus infinity
        {67108864, 0x7FFF0, 0x1FFFC0},   // 400 %
        {8388608, 1001, 500},            // 50 %
    };
    for (const Case& c : cases)
        EXPECT_EQ(Amplify(c.gainQ24, {c.in})[0], c.out) << c.gainQ24 << " " << c.in;
}

TEST(LSRCGain, CeilingRisesOnlyAboveUnity)
{
    int ceiling = 0;
    Amplify(0x1000000, {0}, &ceiling);
    EXPECT_EQ(ceiling, 0x7FFF0);
    Amplify(67108864, {0}, &ceiling);
    // Four times 0x7FFF0 is 0x1FFFC0, yet the reported ceiling is the round 0x200000, so it must
    // not be taken for the exact product.
    EXPECT_EQ(ceiling, 0x200000);
    LSPGain quarter(4194304);
    LSoundSource upstream(new LValuesSource({1}, 1, 0x7FFF0));
    EXPECT_EQ(static_cast<LSRCGain*>(quarter.OpenSource(upstream).Get())->GetGain512(), 128);
}

TEST(LSRCGain, HugeGainFromAFileSaturatesInsteadOfWrapping)
{
    // INT_MAX becomes the factor 65535, just under 128 * 512. So 524272 gives 67105792.03, cut to
    // 67105792, and its negative goes down to -67105793. The last two products pass the int range
    // and stop at its ends.
    const std::vector<int> out = Amplify(INT_MAX, {0x7FFF0, -0x7FFF0, INT_MAX / 2, INT_MIN / 2});
    EXPECT_EQ(out[0], 67105792);  // 128 times
    EXPECT_EQ(out[1], -67105793);
    EXPECT_EQ(out[2], INT_MAX);
    EXPECT_EQ(out[3], INT_MIN);
}

TEST(LSPGain, ParameterShowsThePercentageRoundedUp)
{
    struct Case {
        int gainQ24;
        int percent;
    };
    // Rounding up makes whole percentages survive the trip: 1 % is stored as 167772, slightly less
    // than 1 %, and still shows as 1. Gains outside 1..400 are shown as they are.
    const Case cases[] = {{0x1000000, 100}, {0x1000001, 101}, {4194304, 25}, {67108864, 400},
                          {INT_MAX, 12800}, {-0x1000000, -100}, {0, 0}};
    for (const Case& c : cases) {
        LSPGain gain(c.gainQ24);
        LSoundProcessParameter record;
        gain.GetParameterByIndex(0, &record);
        EXPECT_EQ(*static_cast<int*>(record.value), c.percent) << c.gainQ24;
        EXPECT_EQ(record.type, kParamInt32);
        EXPECT_STREQ(record.name, "Gain Percentage");
        EXPECT_STREQ(record.unit, "%");
        EXPECT_EQ(*static_cast<int*>(record.min), 1);
        EXPECT_EQ(*static_cast<int*>(record.max), 400);
    }
}

TEST(LSPGain, PercentageSetsTheQ24GainWithoutWrapping)
{
    EXPECT_EQ(GainOf(100), 0x1000000);
    EXPECT_EQ(GainOf(25), 4194304);
    EXPECT_EQ(GainOf(400), 67108864);
    EXPECT_EQ(GainOf(1), 167772);
    // 1000 times unity does not fit an int, so the gain stops at INT_MAX. The range 1..400 in the
    // parameter record is not enforced here.
    EXPECT_EQ(GainOf(100000), INT_MAX);
    EXPECT_EQ(GainOf(-100000), INT_MIN);
}

TEST(LSPGain, PresetsAndTheirRecognition)
{
    const char* names[] = {"Quarter Volume", "Half Volume", "Double Volume", "Triple Volume"};
    const int gains[] = {4194304, 8388608, 33554432, 50331648};
    LSPGain gain;
    EXPECT_EQ(gain.GetIndexInPreset(), -1);
    ASSERT_EQ(gain.GetNumPresets(), 4);
    for (int i = 0; i < 4; ++i) {
        char name[kSoundProcessTextBytes] = {};
        gain.GetPresetsName(i, name);
        EXPECT_STREQ(name, names[i]);
        gain.SetPreset(i);
        EXPECT_EQ(gain.GetGainQ24(), gains[i]);
        EXPECT_EQ(gain.GetIndexInPreset(), i);
    }
    // An index past the last preset leaves the gain alone.
    gain.SetPreset(4);
    EXPECT_EQ(gain.GetGainQ24(), gains[3]);
}

TEST(LSPGain, NameTypeAndCopy)
{
    LSPGain gain(8388608);
    gain.SetBypass(true);
    char name[kSoundProcessTextBytes];
    gain.GetName(name);
    EXPECT_STREQ(name, "Amplify");
    EXPECT_EQ(gain.GetSoundProcessType(), kSoundProcessTypeGain);
    std::unique_ptr<LSoundProcess> copy(gain.GetNewCopy());
    EXPECT_EQ(static_cast<LSPGain*>(copy.get())->GetGainQ24(), 8388608);
    EXPECT_FALSE(copy->IsBypassed());
}

TEST(LSPGainSDF, GoldenBytesAndRoundTrip)
{
    LSPGain gain(8388608);
    gain.SetBypass(true);
    const std::string golden = BaseContainer(true) + ChunkBytes(8192, kSDFKindInt, IntBody(8388608));
    EXPECT_EQ(SavedChunks(gain), golden);

    LSPGain loaded;
    ASSERT_TRUE(LoadChunks(loaded, golden));
    EXPECT_EQ(loaded.GetGainQ24(), 8388608);
    EXPECT_TRUE(loaded.IsBypassed());
}

TEST(LSPGainSDF, UnknownChunksAreSkippedAndAShortGainReadsAsZero)
{
    LSPGain loaded;
    // The 8192 chunk inside the unknown container must not be taken for the gain: the container is
    // skipped whole, and the outer chunk after it sets 200 %.
    ASSERT_TRUE(LoadChunks(loaded, ChunkBytes(8193, kSDFKindInt, IntBody(77)) +
                                       ChunkBytes(9000, kSDFKindContainer, ChunkBytes(8192, kSDFKindInt, IntBody(5))) +
                                       ChunkBytes(8192, kSDFKindInt, IntBody(33554432))));
    EXPECT_EQ(loaded.GetGainQ24(), 33554432);
    // An 8192 chunk at the outer level is the gain, not the bypass flag.
    EXPECT_FALSE(loaded.IsBypassed());

    // The same object is loaded again on purpose. Its gain goes from 33554432 to 0, so a short
    // body overwrites the old value.
    ASSERT_TRUE(LoadChunks(loaded, ChunkBytes(8192, kSDFKindInt, "ab")));
    EXPECT_EQ(loaded.GetGainQ24(), 0);
}

TEST(LSPGainSDF, OlderFormReadsTheCurrentChunkAndKeepsTheGainOnAShortRead)
{
    // The chunk has id 1 and is read all the same, because this form takes whichever chunk the
    // iterator stands on. The one-byte body leaves the default gain of 100 %.
    for (const auto& [body, expected] : {std::pair<std::string, int>{IntBody(1234), 1234}, {"x", 0x1000000}}) {
        LSDFMemoryStream stream(FileWith(ChunkBytes(1, kSDFKindInt, body)));
        LSoundProcessReader reader;
        ASSERT_TRUE(reader.Open(stream, kSDFFileTypeDeckEffectChain));
        LSoundProcessChunks it(reader);
        LSPGain gain;
        gain.LoadFromSDF(it);
        EXPECT_EQ(gain.GetGainQ24(), expected);
    }
}

} // namespace
