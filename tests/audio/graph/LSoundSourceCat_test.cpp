/*
 * Checks that LSoundSourceCat plays its entries one after another as a single source. Entries and
 * gaps are added to the list first, and OpenSource then builds a node in the requested format from
 * the list as it stands. The sources carry numbered samples, so a value read after a seek shows
 * which entry and frame it came from. Positions before the first entry and after the last one read
 * as silence.
 */
#include "LSoundSourceCat.h"
#include "TestSources.h"
#include "support/LToneSource.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Stereo frames whose left value is base + frame and right value its negative.
LSoundSource Numbered(int base, int frames, int rate = 44100)
{
    // The right channel is the negative of the left, so a source with base 10001 is told apart
    // from one with base 1 by the first value read.
    std::vector<int> values;
    for (int i = 0; i < frames; ++i) {
        values.push_back(base + i);
        values.push_back(-(base + i));
    }
    return LSoundSource(new LTableSource(values, 2, rate));
}

// Reads on from the source's current position and moves it, so successive calls return successive
// stretches.
std::vector<int> Left(const LSoundSource& source, int frames)
{
    std::vector<int> out(static_cast<size_t>(frames) * 2);
    source.Read(out.data(), frames);
    std::vector<int> left(frames);
    for (int i = 0; i < frames; ++i)
        left[i] = out[i * 2];
    return left;
}

class CatOfTwo : public ::testing::Test {
protected:
    CatOfTwo()
    {
        LSoundSource a = Numbered(1, 1000);
        LSoundSource b = Numbered(10001, 500);
        cat.AddSource(a);
        cat.AddSource(b);
    }
    LSoundSourceCat cat;
};

TEST_F(CatOfTwo, PlaysOneAfterTheOtherThenSilence)
{
    LSoundSource joined = cat.OpenSource(44100, 2);
    EXPECT_EQ(joined.GetEndSample(), 1500);
    const std::vector<int> left = Left(joined, 2000);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(left[i], 1 + i);
    for (int i = 1000; i < 1500; ++i)
        ASSERT_EQ(left[i], 10001 + i - 1000);
    for (int i = 1500; i < 2000; ++i)
        ASSERT_EQ(left[i], 0);
}

struct SeekCase {
    int frame;
    int firstValue;  // the left value read next
};

TEST_F(CatOfTwo, SeekWalksTheEntries)
{
    LSoundSource joined = cat.OpenSource(44100, 2);
    // Frame 1200 lies 200 frames into the second entry, which gives 10001 + 200 = 10201. The pairs
    // 999 and 1000 sit on either side of the joint, and -3 and 1600 lie outside the audio.
    const SeekCase cases[] = {{1200, 10201}, {0, 1}, {999, 1000}, {1000, 10001}, {1499, 10500}, {-3, 0}, {1600, 0}};
    for (const SeekCase& c : cases) {
        joined.Seek(c.frame);
        EXPECT_EQ(joined.GetPositionSample(), c.frame);
        EXPECT_EQ(Left(joined, 1)[0], c.firstValue) << c.frame;
    }
    joined.Seek(-3);
    const std::vector<int> leadIn = Left(joined, 5);
    EXPECT_EQ(leadIn, (std::vector<int>{0, 0, 0, 1, 2}));  // the lead-in is counted once
    joined.Seek(1200);
    EXPECT_EQ(joined.GetEndSample(), 1500);
}

TEST(SoundSourceCat, GapsAreSilenceOfTheirLength)
{
    LSoundSourceCat cat;
    LSoundSource a = Numbered(1, 100, 1000);
    LSoundSource b = Numbered(501, 100, 1000);
    cat.AddSource(a);
    // The total is 100 + 250 + 100 = 450 frames, with the second source starting at frame 350.
    cat.AddGap(250);  // 250 frames at 1000 Hz
    cat.AddSource(b);
    LSoundSource joined = cat.OpenSource(1000, 2);
    EXPECT_EQ(joined.GetEndSample(), 450);
    const std::vector<int> left = Left(joined, 450);
    EXPECT_EQ(left[99], 100);
    for (int i = 100; i < 350; ++i)
        ASSERT_EQ(left[i], 0) << i;
    EXPECT_EQ(left[350], 501);
    joined.Seek(200);  // inside the gap
    EXPECT_EQ(joined.GetEndSample(), 450);
    // From frame 200 the gap has 150 frames left, so index 149 is its last one and index 150 opens
    // the second source.
    const std::vector<int> fromGap = Left(joined, 151);
    EXPECT_EQ(fromGap[149], 0);
    EXPECT_EQ(fromGap[150], 501);
}

TEST(SoundSourceCat, EntriesAreConvertedWhenOpened)
{
    LSoundSourceCat cat;
    LSoundSource mono(new LToneSource(11025, 1, 0, 0x1000, 11025));
    cat.AddSource(mono);
    LSoundSource later(new LToneSource(11025, 1, 0, 0x1000, 11025));
    LSoundSource joined = cat.OpenSource(44100, 2);
    cat.AddSource(later);  // not seen by the open node
    EXPECT_EQ(joined.GetChannels(), 2);
    // One second at 11025 Hz becomes 44100 frames. Had the open node picked up the later entry,
    // this would be twice as long.
    EXPECT_EQ(joined.GetEndSample(), 44100);
    std::vector<int> out(2000 * 2);
    joined.Read(out.data(), 2000);
    // Looks 1000 frames in, away from the start of the conversion, and allows a small rounding
    // error.
    EXPECT_NEAR(out[1000 * 2], 0x1000, 2);
    EXPECT_EQ(out[1000 * 2], out[1000 * 2 + 1]);
    EXPECT_EQ(joined.GetPeakCeiling(), kPeakCeiling16Bit);
}

} // namespace
