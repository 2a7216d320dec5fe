#include "LLoopSource.h"
#include "LLoopSourceBase.h"
#include "TestSources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// Each pass ends with a short fade from what follows the loop end (here 2000
// on) into the loop's start; past the fade it is the loop itself.
TEST_F(LoopOver3000, PlaysToTheEndThenRepeatsTheLoop)
{
    ASSERT_FALSE(loop.Error());
    constexpr int kFade = LLoopSourceBase::kWrapFadeFrames;
    std::vector<int> out(4100);
    loop.Read(out.data(), 4100);
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(out[i], i);
    for (int i = 2000; i < 4100; ++i) {
        const int intoPass = (i - 2000) % 1000;
        const int looped = 1000 + intoPass;
        if (intoPass >= kFade) {
            ASSERT_EQ(out[i], looped) << i;
            continue;
        }
        const int followed = 2000 + intoPass;
        ASSERT_EQ(out[i], followed + (looped - followed) * intoPass / kFade) << i;
    }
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
    std::vector<int> v(200, -1);
    loop.Read(v.data(), 200);
    EXPECT_EQ(v[0], 2000) << "the read at the end fades from what follows it";
    EXPECT_EQ(v[LLoopSourceBase::kWrapFadeFrames], 1000 + LLoopSourceBase::kWrapFadeFrames) << "into the loop's start";
    EXPECT_EQ(loop.GetPositionSample(), 1200);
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


// A mono table played on without a break, whose reported position runs a few
// frames ahead once it gets near the end of a read, as a tempo stage's
// rounded positions do.
class RoundingTable : public LSoundSourceBase {
public:
    RoundingTable(std::vector<int> values, int aheadFrom, int ahead)
        : LSoundSourceBase(44100, 1, kPeakCeiling16Bit), data(std::move(values)), aheadFrom(aheadFrom), ahead(ahead)
    {
    }
    void Read(int* buffer, int frames) override
    {
        for (int f = 0; f < frames; ++f)
            buffer[f] = at + f < int(data.size()) ? data[at + f] : 0;
        at += frames;
    }
    int GetPositionSample() const override { return at >= aheadFrom ? at + ahead : at; }
    int GetEndSample() const override { return int(data.size()); }
    void Seek(int frame) override { at = frame; }

private:
    std::vector<int> data;
    int aheadFrom;
    int ahead;
    int at = 0;
};

// A tone looped over a stretch that is not a whole number of its cycles: cut
// at the wrap it would step by up to twice its amplitude on every pass. Over
// whole cycles the loop plays exactly what the tone does. An upstream whose
// position rounds past the loop end still fades from what it plays next.
TEST(LoopSource, AWrapFadesOutOfPhaseAudioAndLeavesInPhaseAudioAlone)
{
    struct Case {
        int loopEnd;
        bool inPhase;
        int positionAhead;
    };
    constexpr double kAmplitude = 1 << 18;
    constexpr int kPeriod = 100;
    for (const Case c : {Case {1000 + 5 * kPeriod, true, 0}, Case {1000 + 5 * kPeriod + 50, false, 0},
                         Case {1000 + 5 * kPeriod + 27, false, 0}, Case {1000 + 5 * kPeriod + 25, false, 9}}) {
        SCOPED_TRACE(::testing::Message() << c.loopEnd << ", position ahead by " << c.positionAhead);
        std::vector<int> values(8000);
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = int(std::lround(kAmplitude * std::sin(2 * M_PI * double(i) / kPeriod)));
        LSoundSource tone(new RoundingTable(values, c.loopEnd - c.positionAhead, c.positionAhead));
        LSoundSource loop = LLoopSource().OpenSource(tone, 1000, c.loopEnd);
        loop.Seek(1000);
        std::vector<int> out(3000);
        loop.Read(out.data(), 3000);
        double largest = 0;
        for (size_t i = 1; i < out.size(); ++i)
            largest = std::max(largest, std::fabs(double(out[i]) - out[i - 1]));
        const double toneStep = 2 * M_PI * kAmplitude / kPeriod;
        EXPECT_LE(largest, toneStep + 2 * kAmplitude / LLoopSourceBase::kWrapFadeFrames);
        if (c.inPhase) {
            for (size_t i = 0; i < out.size(); ++i)
                ASSERT_EQ(out[i], values[1000 + i % 500]) << i;
        }
    }
}

} // namespace
