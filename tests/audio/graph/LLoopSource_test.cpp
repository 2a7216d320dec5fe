#include "LLoopSource.h"
#include "LLoopSourceBase.h"
#include "TestSources.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A mono source whose value at each frame is the frame number.
LSoundSource Ramp(int frames)
{
    std::vector<int> values(frames);
    for (int i = 0; i < frames; ++i)
        values[i] = i;
    return LSoundSource(new LTableSource(values, 1));
}

class LoopOver3000 : public ::testing::Test {
protected:
    LSoundSource source = Ramp(3000);
    LSoundSource loop = LLoopSource().OpenSource(source, 1000, 2000);
};

TEST_F(LoopOver3000, PlaysToTheEndThenRepeatsTheLoop)
{
    ASSERT_FALSE(loop.Error());
    std::vector<int> out(4100);
    loop.Read(out.data(), 4100);
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(out[i], i);
    for (int i = 2000; i < 4100; ++i)
        ASSERT_EQ(out[i], 1000 + (i - 2000) % 1000) << i;
    EXPECT_EQ(loop.GetEndSample(), kEndlessFrame);
}

struct WrapCase {
    int seekTo, lands;
};

TEST_F(LoopOver3000, SeekWrapsIntoTheLoop)
{
    const WrapCase cases[] = {{500, 1500}, {2500, 1500}, {2000, 2000}, {1200, 1200}, {3999, 1999}, {-1, 1999}};
    for (const WrapCase& c : cases) {
        loop.Seek(c.seekTo);
        EXPECT_EQ(loop.GetPositionSample(), c.lands) << c.seekTo;
    }
    loop.Seek(2000);
    int v = -1;
    loop.Read(&v, 1);
    EXPECT_EQ(v, 1000);  // the read at the end jumps back to the start
}

struct OffsetCase {
    int upstreamAt;
    long value;
    long translated;
};

TEST_F(LoopOver3000, OffsetsAreTranslatedThroughTheWrap)
{
    const OffsetCase cases[] = {{1900, 300, -700}, {1500, 100, 100}, {1100, -300, 700}, {1000, 0, 0}};
    for (const OffsetCase& c : cases) {
        source.Seek(c.upstreamAt);
        long value = c.value;
        EXPECT_TRUE(loop.ControlMessage(kControlTranslateOffset, &value));
        EXPECT_EQ(value, c.translated) << c.upstreamAt << " " << c.value;
    }
    EXPECT_EQ(loop.AdjustRelativeOffset(-300, 1100), 700);
    EXPECT_EQ(loop.AdjustRelativeOffset(50, 1100), 50);

    long position = 400;
    EXPECT_FALSE(loop.ControlMessage(kControlWrapIntoLoop, &position));  // the table source answers false
    EXPECT_EQ(position, 1400);
    EXPECT_FALSE(loop.ControlMessage(kControlWrapIntoLoop, nullptr));
}

struct OpenCase {
    int start, end;
    bool error;
    int loopStart, loopEnd;
};

TEST(LoopSource, OpenValidatesAndClampsTheBounds)
{
    const OpenCase cases[] = {
        {0, -1, true, 0, 0},       {3000, 3500, true, 0, 0}, {-50, 500, false, 0, 500},
        {100, 9000, false, 100, 3000}, {2000, 1000, true, 0, 0},
    };
    for (const OpenCase& c : cases) {
        LSoundSource source = Ramp(3000);
        LSoundSource loop = LLoopSource().OpenSource(source, c.start, c.end);
        EXPECT_EQ(loop.Error(), c.error) << c.start << ".." << c.end;
        if (c.error) {
            EXPECT_EQ(loop.GetStatus(), kSoundStatusInvalidLoop);
            continue;
        }
        auto* node = dynamic_cast<LLoopSourceBase*>(loop.Get());
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetLoopStart(), c.loopStart);
        EXPECT_EQ(node->GetLoopEnd(), c.loopEnd);
    }
}

TEST(LoopSource, AnEmptyLoopIsEndlessSilence)
{
    LSoundSource source = Ramp(3000);
    LSoundSource loop = LLoopSource().OpenSource(source, 700, 700);
    std::vector<int> out(500, 1);
    loop.Read(out.data(), 500);
    for (int v : out)
        ASSERT_EQ(v, 0);
    EXPECT_EQ(loop.GetEndSample(), kEndlessFrame);
    loop.Seek(5000);  // nothing to wrap into
    EXPECT_EQ(loop.GetPositionSample(), 5000);
}

} // namespace
