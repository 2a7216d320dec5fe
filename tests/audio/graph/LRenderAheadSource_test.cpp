// A chain's first block rendered ahead by its owner: the reader must hear
// exactly what the plain chain gives, and positions must say where it is.
#include "LRenderAheadSourceBase.h"

#include "LLoopSource.h"
#include "LSoundSource.h"
#include "PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kFrames = 100000;

// A ramp whose reported position runs one frame behind after every read of
// more than 1000 frames, as a stage that rescales positions may round them.
class RoundingRamp : public LRampSource {
public:
    using LRampSource::LRampSource;
    void Read(int* buffer, int frames) override
    {
        LRampSource::Read(buffer, frames);
        lag = frames > 1000 ? 1 : 0;
    }
    int GetPositionSample() const override { return LRampSource::GetPositionSample() - lag; }
    void Seek(int frame) override
    {
        ++seeks;
        lag = 0;
        LRampSource::Seek(frame);
    }
    int seeks = 0;

private:
    int lag = 0;
};

std::vector<int> ReadFrames(LSoundSource& source, int frames)
{
    std::vector<int> out(size_t(frames) * source.GetChannels());
    source.Read(out.data(), frames);
    return out;
}

std::vector<int> Ramp(int from, int frames)
{
    std::vector<int> out;
    for (int f = from; f < from + frames; ++f)
        for (int c = 0; c < 2; ++c)
            out.push_back(LRampSource::ValueAt(f, c));
    return out;
}

long RenderAhead(LSoundSource& source, long frames)
{
    EXPECT_TRUE(source.ControlMessage(kControlRenderAhead, &frames));
    return frames;
}

} // namespace

TEST(RenderAheadSource, TheHeldBlockIsHeardFirstThenTheUpstreamReadsOnSeamlessly)
{
    auto* ramp = new RoundingRamp(kFrames, 2);
    LSoundSource chain(new LRenderAheadSourceBase(LSoundSource(ramp)));
    chain.Seek(5000);
    ASSERT_EQ(RenderAhead(chain, 4096), 4096);
    EXPECT_EQ(chain.GetPositionSample(), 5000) << "held frames are not read yet";
    const int seeksBefore = ramp->seeks;

    // Reads that end inside, at and beyond the held block, in odd sizes.
    const int sizes[] = {1000, 96, 3000, 2500};
    int at = 5000;
    for (int n : sizes) {
        ASSERT_EQ(ReadFrames(chain, n), Ramp(at, n)) << "from " << at;
        at += n;
        if (at < 5000 + 4096) {
            EXPECT_EQ(chain.GetPositionSample(), at);
        }
    }
    EXPECT_EQ(ramp->seeks, seeksBefore) << "the upstream was never sought again";
}

TEST(RenderAheadSource, SeeksInsideTheHeldBlockKeepItAndOthersDropIt)
{
    struct Case {
        const char* what;
        int seekTo;
        bool upstreamSought;
    };
    const Case cases[] = {
        {"its start", 2000, false},
        {"inside", 3000, false},
        {"its end", 2000 + 4096, false},
        {"before it", 1999, true},
        {"after it", 2000 + 4097, true},
    };
    for (const Case& c : cases) {
        auto* ramp = new RoundingRamp(kFrames, 2);
        LSoundSource chain(new LRenderAheadSourceBase(LSoundSource(ramp)));
        chain.Seek(2000);
        ASSERT_EQ(RenderAhead(chain, 4096), 4096) << c.what;
        const int seeks = ramp->seeks;
        chain.Seek(c.seekTo);
        EXPECT_EQ(ramp->seeks != seeks, c.upstreamSought) << c.what;
        EXPECT_EQ(chain.GetPositionSample(), c.seekTo) << c.what;
        EXPECT_EQ(ReadFrames(chain, 5000), Ramp(c.seekTo, 5000)) << c.what;
    }
}

TEST(RenderAheadSource, ABlockALoopWrapsInsideIsNotHeldAndPlaysAsTheLoopDoes)
{
    // The loop 1000..3000 wraps 500 frames after 2500.
    LSoundSource ramp(new LRampSource(kFrames, 2));
    LSoundSource looped = LLoopSource().OpenSource(ramp, 1000, 3000);
    LSoundSource chain(new LRenderAheadSourceBase(looped));
    chain.Seek(2500);
    EXPECT_EQ(RenderAhead(chain, 1000), 0);
    EXPECT_EQ(chain.GetPositionSample(), 2500);
    // What the same loop plays without a block rendered ahead.
    LSoundSource plain(new LRampSource(kFrames, 2));
    LSoundSource plainLoop = LLoopSource().OpenSource(plain, 1000, 3000);
    plainLoop.Seek(2500);
    const std::vector<int> expected = ReadFrames(plainLoop, 1000);
    ASSERT_EQ(std::vector<int>(expected.begin(), expected.begin() + 1000), Ramp(2500, 500));
    EXPECT_EQ(ReadFrames(chain, 1000), expected);

    // Up to the loop's end it is held.
    chain.Seek(2500);
    EXPECT_EQ(RenderAhead(chain, 500), 500);
    EXPECT_EQ(ReadFrames(chain, 1000), expected);
}

TEST(RenderAheadSource, RequestsAreClampedAndOtherControlsPassThrough)
{
    LSoundSource chain(new LRenderAheadSourceBase(LSoundSource(new LRampSource(kFrames, 2))));
    EXPECT_EQ(RenderAhead(chain, -5), 0);
    EXPECT_EQ(RenderAhead(chain, 1 << 20), LRenderAheadSourceBase::kMostFrames);
    long value = 0;
    EXPECT_FALSE(chain.ControlMessage(kControlFramesBuffered, &value)) << "the ramp answers nothing";
    LSoundSource broken(new LRenderAheadSourceBase(LSoundSource()));
    EXPECT_TRUE(broken.Error());
    EXPECT_EQ(RenderAhead(broken, 100), 0);
}
