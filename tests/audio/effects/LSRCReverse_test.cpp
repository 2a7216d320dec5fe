/*
 * Checks that the reversed stage hands out its upstream's frames last to first. The upstream
 * handle stays usable beside the stage and shares its position, so a test can compare what was
 * read with where the upstream was left. In the ramp input each frame carries its own number,
 * which makes a misplaced frame visible in the values.
 */
#include "EffectTestSources.h"
#include "LSPReverse.h"
#include "LSRCReverse.h"

#include <gtest/gtest.h>

namespace {

// Stereo frames whose left value is the frame number and right value its negative.
std::vector<int> Ramp(int frames)
{
    std::vector<int> values;
    for (int f = 0; f < frames; ++f) {
        values.push_back(f);
        values.push_back(-f);
    }
    return values;
}

TEST(LSRCReverse, ReadsWalkBackwardsFromTheUpstreamPosition)
{
    struct Case {
        int upstreamAt;
        int frames;
        int firstFrame;     // the frame the read starts with, -1 for silence
        int soundFrames;    // frames of sound before the silence
        int upstreamAfter;
    };
    // The upstream ends at max(0, upstreamAt - frames): 10000 - 4096 leaves 5904, while 5000 -
    // 9000 stops at 0 after 5000 frames of sound.
    const Case cases[] = {
        {10000, 4096, 9999, 4096, 5904},
        {1000, 4096, 999, 1000, 0},
        {0, 4096, -1, 0, 0},
        {20000, 8192, 19999, 8192, 11808},
        {20000, 12000, 19999, 12000, 8000},  // above one block: continued block by block
        {5000, 9000, 4999, 5000, 0},
    };
    for (const Case& c : cases) {
        LSoundSource upstream(new LValuesSource(Ramp(20000), 2));
        upstream.Seek(c.upstreamAt);
        LSoundSource reversed = LSPReverse::OpenSource(upstream);
        ASSERT_FALSE(reversed.Error());
        // Prefilled with a non-zero value, so the silence after the sound has to be written by
        // Read.
        std::vector<int> out(static_cast<std::size_t>(c.frames) * 2, 12345);
        reversed.Read(out.data(), c.frames);
        for (int f = 0; f < c.frames; ++f) {
            const int expected = f < c.soundFrames ? c.firstFrame - f : 0;
            ASSERT_EQ(out[2 * f], expected) << c.upstreamAt << " frame " << f;
            ASSERT_EQ(out[2 * f + 1], -expected) << c.upstreamAt << " frame " << f;
        }
        EXPECT_EQ(upstream.GetPositionSample(), c.upstreamAfter) << c.upstreamAt;
    }
}

TEST(LSRCReverse, PositionsCountFromTheEnd)
{
    LSoundSource upstream(new LValuesSource(Ramp(20000), 2));
    LSoundSource reversed = LSPReverse::OpenSource(upstream);
    reversed.Seek(0);
    EXPECT_EQ(upstream.GetPositionSample(), 20000);
    EXPECT_EQ(reversed.GetPositionSample(), 0);
    EXPECT_EQ(reversed.GetEndSample(), 20000);
    std::vector<int> out(2 * 100);
    reversed.Read(out.data(), 100);
    EXPECT_EQ(reversed.GetPositionSample(), 100);
    EXPECT_EQ(out[0], 19999);
    reversed.Seek(15000);
    // 20000 - 15000 puts the upstream at 5000, and the read begins with the frame before it, 4999.
    reversed.Read(out.data(), 1);
    EXPECT_EQ(out[0], 4999);
}

TEST(LSRCReverse, UpstreamInErrorGivesStatus2AndSilence)
{
    // A default-constructed source serves as the upstream in error; the stage must still open and
    // answer reads.
    LSoundSource broken;
    LSoundSource reversed = LSPReverse::OpenSource(broken);
    EXPECT_EQ(reversed.GetStatus(), kSoundStatusUpstreamError);
    std::vector<int> out(16, 7);
    reversed.Read(out.data(), 16);
    for (int v : out)
        EXPECT_EQ(v, 0);
}

} // namespace
