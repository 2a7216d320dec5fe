/*
 * Checks the high-pass effect and the stage it opens: the cutoff becomes a small integer
 * coefficient, the filter takes a constant offset out of each channel, and a seek first runs the
 * filter over earlier frames. Most stages here are opened from a temporary effect, so they have to
 * work after that effect is gone. The later tests cover presets, the parameter, copies and the
 * saved chunks.
 */
#include "EffectSDF.h"
#include "EffectTestSources.h"
#include "LSPHighPass.h"
#include "LSRCHighPass.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Counts the frames its reads ask for, so a pre-roll can be seen.
class CountingSource : public LValuesSource {
public:
    using LValuesSource::LValuesSource;
    // The position is noted before the read is passed on, because reading moves it. Only the start
    // of the latest read is kept while the frame count adds up, so the pre-roll has to arrive as a
    // single read for both checks to hold.
    void Read(int* buffer, int frames) override
    {
        readFrom = GetPositionSample();
        framesRead += frames;
        LValuesSource::Read(buffer, frames);
    }
    // Stays -1 until the first read, which tells no read at all from a read at frame 0.
    int readFrom = -1;
    int framesRead = 0;
};

TEST(LSRCHighPass, CoefficientTable)
{
    struct Case {
        int cutoff;
        int k;
    };
    // At 44100 Hz the positive rows agree with 256 * (1 - exp(-2 * pi * cutoff / rate)), cut to a
    // whole number. 27 Hz gives 0.98 and so 0, 28 Hz gives 1.02 and so 1. A negative cutoff is
    // held at 0.
    const Case cases[] = {{50, 1}, {200, 7}, {4000, 111}, {27, 0}, {28, 1}, {0, 0}, {-100, 0}};
    for (const Case& c : cases) {
        LSoundSource upstream(new LValuesSource({0}, 1));
        LSoundSource stage = LSPHighPass(c.cutoff, 100).OpenSource(upstream);
        EXPECT_EQ(static_cast<LSRCHighPass*>(stage.Get())->GetCoefficient(), c.k) << c.cutoff;
    }
}

TEST(LSRCHighPass, ConstantOffsetDecaysTowardsZeroInEveryChannel)
{
    for (int amount : {100, 50}) {
        std::vector<int> in;
        for (int n = 0; n < 20000; ++n) {
            // The channels get offsets of different size and sign, so a filter state shared
            // between them would show up in the results.
            in.push_back(1000);
            in.push_back(-300000);
        }
        LSoundSource upstream(new LValuesSource(in, 2));
        LSoundSource stage = LSPHighPass(200, amount).OpenSource(upstream);
        const std::vector<int> out = ReadAll(stage, 20000, 8192);
        // The filter starts from zero, so the first frame passes at full size and the offset fades
        // only afterwards.
        EXPECT_EQ(out[0], 1000);
        EXPECT_EQ(out[1], -300000);
        EXPECT_LT(std::abs(out[2 * 100]), 1000);
        EXPECT_LE(std::abs(out[2 * 19999]), 2) << amount;
        EXPECT_LE(std::abs(out[2 * 19999 + 1]), 2) << amount;
    }
}

TEST(LSRCHighPass, CoefficientZeroPassesTheSoundUnchanged)
{
    std::vector<int> in;
    for (int n = 0; n < 5000; ++n)
        in.push_back((n * 7919) % 100000 - 50000);
    LSoundSource upstream(new LValuesSource(in, 1));
    // 27 Hz is the highest whole cutoff whose coefficient is 0, and with it the output must match
    // the input sample for sample.
    LSoundSource stage = LSPHighPass(27, 100).OpenSource(upstream);
    EXPECT_EQ(ReadAll(stage, 5000), in);
}

TEST(LSRCHighPass, SeekWarmsUpOnTheFramesBeforeThePosition)
{
    struct Case {
        int seekTo;
        int prerollFrom;
        int prerollFrames;
    };
    // The pre-roll is at most 512 frames and stops at the start of the sound: 5000 - 512 = 4488,
    // while 100 has just 100 frames before it. A seek to 0 still makes a read of no frames, or
    // readFrom would be -1.
    const Case cases[] = {{100, 0, 100}, {0, 0, 0}, {5000, 4488, 512}};
    for (const Case& c : cases) {
        auto* counting = new CountingSource(std::vector<int>(10000, 1000), 1);
        LSoundSource upstream(counting);
        LSoundSource stage = LSPHighPass(200, 100).OpenSource(upstream);
        stage.Seek(c.seekTo);
        // The total includes anything read while opening, so the row with 0 frames also shows that
        // opening reads nothing.
        EXPECT_EQ(counting->framesRead, c.prerollFrames) << c.seekTo;
        EXPECT_EQ(counting->readFrom, c.prerollFrom) << c.seekTo;
        EXPECT_EQ(stage.GetPositionSample(), c.seekTo);
    }
    // A warmed-up filter has already taken out most of the offset.
    LSoundSource upstream(new LValuesSource(std::vector<int>(10000, 1000), 1));
    LSoundSource stage = LSPHighPass(200, 100).OpenSource(upstream);
    stage.Seek(5000);
    int first = 0;
    stage.Read(&first, 1);
    // A filter starting cold would return the full 1000 here.
    EXPECT_LT(first, 100);
}

TEST(LSRCHighPass, CeilingDoublesUpToTheLimit)
{
    struct Case {
        int upstream;
        int stage;
    };
    for (const Case& c : {Case{0x100000, 0x200000}, Case{0x200000, 0x200000}, Case{0x7FFF0, 0xFFFE0}}) {
        LSoundSource upstream(new LValuesSource({0}, 1, c.upstream));
        EXPECT_EQ(LSPHighPass(50, 100).OpenSource(upstream).GetPeakCeiling(), c.stage) << c.upstream;
    }
}

TEST(LSPHighPass, PresetsParameterAndCopy)
{
    LSPHighPass high(50, 100);
    char text[kSoundProcessTextBytes];
    high.GetName(text);
    EXPECT_STREQ(text, "High Pass");
    EXPECT_EQ(high.GetSoundProcessType(), 6);
    ASSERT_EQ(high.GetNumPresets(), 2);
    struct Case {
        int index;
        const char* name;
        int cutoff;
    };
    for (const Case& c : {Case{0, "General Audio Cleanup", 200}, Case{1, "Radio / Telephone Quality Audio", 4000}}) {
        high.GetPresetsName(c.index, text);
        EXPECT_STREQ(text, c.name);
        high.SetPreset(c.index);
        EXPECT_EQ(high.GetCutoff(), c.cutoff);
        EXPECT_EQ(high.GetIndexInPreset(), c.index);
    }
    // There is no preset 2, so the cutoff of preset 1 stays.
    high.SetPreset(2);
    EXPECT_EQ(high.GetCutoff(), 4000);
    const int cutoff = 123;
    high.SetParameterByIndex(0, &cutoff);
    EXPECT_EQ(high.GetIndexInPreset(), -1);
    // Matching goes by value: setting 4000 by hand is recognized as preset 1 although no preset
    // was chosen.
    const int telephone = 4000;
    high.SetParameterByIndex(0, &telephone);
    EXPECT_EQ(high.GetIndexInPreset(), 1);
    LSoundProcessParameter record;
    high.GetParameterByIndex(0, &record);
    EXPECT_STREQ(record.name, "Frequency");
    EXPECT_EQ(*static_cast<int*>(record.value), 4000);
    high.SetBypass(true);
    std::unique_ptr<LSoundProcess> copy(high.GetNewCopy());
    EXPECT_EQ(static_cast<LSPHighPass*>(copy.get())->GetCutoff(), 4000);
    EXPECT_EQ(static_cast<LSPHighPass*>(copy.get())->GetAmount(), 100);
    EXPECT_FALSE(copy->IsBypassed());
}

TEST(LSPHighPass, CutoffSurvivesTheChunkStreamAndBadChunksLoseNothingElse)
{
    LSPHighPass saved(4000, 100);
    const std::string chunks = SavedChunks(saved);
    // Only the bypass flag and the cutoff are written. The amount is not in the chunks, so a load
    // cannot bring it back.
    EXPECT_EQ(chunks, BaseContainer(false) + ChunkBytes(8192, kSDFKindInt, IntBody(4000)));
    LSPHighPass loaded(50, 100);
    // Bypass is set first so that the load has to clear it.
    loaded.SetBypass(true);
    ASSERT_TRUE(LoadChunks(loaded, chunks));
    EXPECT_EQ(loaded.GetCutoff(), 4000);
    EXPECT_FALSE(loaded.IsBypassed());

    // A longer body keeps its first value; the bypass flag in a later container still loads.
    LSPHighPass longer(50, 100);
    ASSERT_TRUE(LoadChunks(longer, ChunkBytes(8192, kSDFKindInt, IntBody(200) + "junk") + BaseContainer(true)));
    EXPECT_EQ(longer.GetCutoff(), 200);
    EXPECT_TRUE(longer.IsBypassed());

    LSPHighPass truncated(50, 100);
    ASSERT_TRUE(LoadChunks(truncated, ChunkBytes(8192, kSDFKindInt, "x")));
    // The short body replaces the old cutoff of 50 with 0, which gives coefficient 0 and passes
    // the sound unchanged.
    EXPECT_EQ(truncated.GetCutoff(), 0);
}

} // namespace
