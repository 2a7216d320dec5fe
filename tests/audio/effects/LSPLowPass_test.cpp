/*
 * Checks the low-pass effect, whose stage moves its output towards the input by k/256 of the gap
 * on each frame. The cutoff and the sample rate decide k, and from k follow the settling, the
 * silence at very low cutoffs and the first sample after a seek. Unlike the high-pass stage, this
 * one starts again from silence when it is moved. The last tests cover the parameter, copies and
 * the saved chunks.
 */
#include "EffectSDF.h"
#include "EffectTestSources.h"
#include "LSPLowPass.h"
#include "LSRCLowPass.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The rate is set on the source, because the stage works out its coefficient from the upstream it
// is opened on.
int CoefficientFor(int cutoff, int rate = 44100)
{
    LSoundSource upstream(new LValuesSource({0}, 1, 0x7FFF0, rate));
    LSoundSource stage = LSPLowPass(cutoff).OpenSource(upstream);
    return static_cast<LSRCLowPass*>(stage.Get())->GetCoefficient();
}

TEST(LSRCLowPass, CoefficientTable)
{
    struct Case {
        int cutoff;
        int rate;
        int k;
    };
    // The positive rows agree with 256 * (1 - exp(-2 * pi * cutoff / rate)), cut to a whole
    // number: 1600 Hz gives 52.2 at 44100 and 48.4 at 48000. The result stays within 0..256 for
    // extreme cutoffs, and at 256 the output follows the input at once.
    const Case cases[] = {{1600, 44100, 52}, {20000, 44100, 241}, {1, 44100, 0}, {1600, 48000, 48},
                          {-500, 44100, 0},  {2000000000, 44100, 256}};
    for (const Case& c : cases)
        EXPECT_EQ(CoefficientFor(c.cutoff, c.rate), c.k) << c.cutoff << " Hz at " << c.rate;
}

TEST(LSRCLowPass, ConstantInputSettlesExactlyInEveryChannel)
{
    // Exact settling needs a state finer than whole samples. At 200 Hz k is 7, and a gap of 36
    // would give 36 * 7 / 256 = 0, leaving the output stuck short of its goal.
    for (int cutoff : {200, 1600, 20000}) {
        std::vector<int> in;
        for (int n = 0; n < 20000; ++n) {
            in.push_back(1000);
            in.push_back(-524272);
        }
        LSoundSource upstream(new LValuesSource(in, 2, 0x7FFF0));
        LSoundSource stage = LSPLowPass(cutoff).OpenSource(upstream);
        const std::vector<int> out = ReadAll(stage, 20000, 8192);
        EXPECT_EQ(out[2 * 19999], 1000) << cutoff;
        EXPECT_EQ(out[2 * 19999 + 1], -524272) << cutoff;
    }
}

TEST(LSRCLowPass, SeekStartsFromSilenceAndOneHertzIsSilence)
{
    LSoundSource upstream(new LValuesSource(std::vector<int>(100, 1000), 1, 0x7FFF0));
    LSoundSource stage = LSPLowPass(1600).OpenSource(upstream);
    // Brings the filter close to 1000, so that a state surviving the seek would be seen in the
    // next sample.
    ReadAll(stage, 50);
    stage.Seek(10);
    int first = 0;
    stage.Read(&first, 1);
    // One step from zero: 52000 / 256 = 203.
    EXPECT_EQ(first, (1000 * 52) >> 8);
    EXPECT_EQ(stage.GetPositionSample(), 11);

    LSoundSource quiet(new LValuesSource(std::vector<int>(100, 1000), 1));
    // 1 Hz gives coefficient 0, so the output never leaves its starting value of zero.
    LSoundSource silent = LSPLowPass(1).OpenSource(quiet);
    EXPECT_EQ(ReadAll(silent, 100), std::vector<int>(100, 0));
}

TEST(LSRCLowPass, CeilingDoublesUpToTheLimit)
{
    struct Case {
        int upstream;
        int stage;
    };
    for (const Case& c : {Case{0x7FFF0, 0xFFFE0}, Case{0x100000, 0x200000}, Case{0x200000, 0x200000}}) {
        LSoundSource upstream(new LValuesSource({0}, 1, c.upstream));
        EXPECT_EQ(LSPLowPass(1600).OpenSource(upstream).GetPeakCeiling(), c.stage) << c.upstream;
    }
}

TEST(LSPLowPass, SettingsParameterAndCopy)
{
    LSPLowPass low(1600);
    char text[kSoundProcessTextBytes];
    low.GetName(text);
    EXPECT_STREQ(text, "Low Pass");
    EXPECT_EQ(low.GetSoundProcessType(), 15);
    LSoundProcessParameter record;
    low.GetParameterByIndex(0, &record);
    EXPECT_STREQ(record.name, "Frequency");
    EXPECT_STREQ(record.unit, "Hz");
    EXPECT_EQ(*static_cast<int*>(record.min), 1);
    EXPECT_EQ(*static_cast<int*>(record.max), 20000);
    EXPECT_EQ(*static_cast<int*>(record.value), 1600);
    const int value = 30000;  // not clamped
    low.SetParameterByIndex(0, &value);
    low.SetParameterByIndex(1, &value);
    EXPECT_EQ(low.GetCutoff(), 30000);
    low.SetBypass(true);
    // The copy takes over the cutoff, even one above the stated maximum, but not the bypass flag.
    std::unique_ptr<LSoundProcess> copy(low.GetNewCopy());
    EXPECT_EQ(static_cast<LSPLowPass*>(copy.get())->GetCutoff(), 30000);
    EXPECT_FALSE(copy->IsBypassed());
}

TEST(LSPLowPass, CutoffSurvivesTheChunkStreamAndATruncatedChunkLoadsZero)
{
    LSPLowPass saved(1600);
    saved.SetBypass(true);
    const std::string chunks = SavedChunks(saved);
    EXPECT_EQ(chunks, BaseContainer(true) + ChunkBytes(8192, kSDFKindInt, IntBody(1600)));
    LSPLowPass loaded(50);
    ASSERT_TRUE(LoadChunks(loaded, chunks));
    EXPECT_EQ(loaded.GetCutoff(), 1600);
    EXPECT_TRUE(loaded.IsBypassed());

    LSPLowPass truncated(50);
    // The two-byte body sets the cutoff to 0 instead of keeping 50. The unknown chunk behind it
    // must not upset the load.
    ASSERT_TRUE(LoadChunks(truncated, BaseContainer(false) + ChunkBytes(8192, kSDFKindInt, "ab") +
                                          ChunkBytes(9999, kSDFKindInt, IntBody(7))));
    EXPECT_EQ(truncated.GetCutoff(), 0);
    EXPECT_FALSE(truncated.IsBypassed());
}

} // namespace
