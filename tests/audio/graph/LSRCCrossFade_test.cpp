#include "LCrossFadeSource.h"
#include "LSRCCrossFade.h"
#include "TestSources.h"
#include "support/LToneSource.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> ReadFrames(const LSoundSource& source, int frames)
{
    std::vector<int> out(static_cast<size_t>(frames) * source.GetChannels());
    source.Read(out.data(), frames);
    return out;
}

TEST(CrossFade, PassesAudioAndRecordsIt)
{
    LCrossFadeSource owner;
    LSoundSource tone(new LToneSource(44100, 2, 441, 0x40000));
    LSoundSource faded = owner.OpenSource(tone);
    const std::vector<int> out = ReadFrames(faded, 1000);
    auto* raw = dynamic_cast<LToneSource*>(tone.Get());
    for (int f = 0; f < 1000; ++f)
        ASSERT_EQ(out[f * 2], raw->Value(f));
    EXPECT_EQ(owner.writeIndex, 2000);
    EXPECT_EQ(owner.history[2 * 999], raw->Value(999));
}

TEST(CrossFade, FadeFromSilentHistoryIsALinearRamp)
{
    LCrossFadeSource owner;
    LSoundSource dc(new LToneSource(44100, 1, 0, 0x100000));
    LSoundSource faded = owner.OpenSource(dc);
    owner.RequestFade();
    const std::vector<int> out = ReadFrames(faded, 256);
    const int step = 0x1000000 / 256;
    for (int f = 0; f < 256; ++f)
        ASSERT_EQ(out[f], (0x100000 >> 12) * ((step * f) >> 12)) << f;  // exact in the split form
    EXPECT_FALSE(owner.fadeRequest.load());
    const std::vector<int> next = ReadFrames(faded, 4);
    EXPECT_EQ(next[0], 0x100000);  // one block only
}

// A resync seeks the chain back by the frames it dropped: the next block fades from
// the dropped audio into the new chain's audio for the same frames.
TEST(CrossFade, ResyncFadesFromTheDroppedAudio)
{
    LCrossFadeSource owner;
    LSoundSource oldChain(new LToneSource(44100, 1, 0, 1000));
    LSoundSource faded = owner.OpenSource(oldChain);
    ReadFrames(faded, 3000);  // 3000 frames produced, say 1000 of them still queued

    LSoundSource newChain(new LToneSource(44100, 1, 0, 5000));
    newChain.Seek(3000);
    LSoundSource rebuilt = owner.OpenSource(newChain);
    rebuilt.Seek(2000);
    EXPECT_EQ(owner.writeIndex, 2000);
    owner.RequestFade();
    const std::vector<int> out = ReadFrames(rebuilt, 100);
    EXPECT_NEAR(out[0], 1000, 1);   // starts on the old audio
    EXPECT_NEAR(out[50], 3000, 2);  // half way
    EXPECT_NEAR(out[99], 4960, 2);
    EXPECT_EQ(owner.writeIndex, 2100);
}

TEST(CrossFade, WriteIndexWrapsBothWays)
{
    LCrossFadeSource owner;
    LSoundSource tone(new LToneSource(44100, 2, 0, 7));
    LSoundSource faded = owner.OpenSource(tone);
    faded.Seek(-10);  // from 0: ten frames back
    EXPECT_EQ(owner.writeIndex, LCrossFadeSource::kHistoryValues - 20);
    ReadFrames(faded, 15);
    EXPECT_EQ(owner.writeIndex, 10);
    EXPECT_EQ(owner.history[LCrossFadeSource::kHistoryValues - 1], 0);  // frames before 0 are silence
    EXPECT_EQ(owner.history[0], 7);
}

} // namespace
