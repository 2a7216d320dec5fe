#include "LSplitterPrimarySource.h"
#include "LSplitterSecondarySource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Four channels; the value of channel c at frame f is f x 4 + c + 1 (never 0), and
// every Read is counted.
class LCountingSource : public LSoundSourceBase {
public:
    LCountingSource() : LSoundSourceBase(44100, 4, kPeakCeiling16Bit) {}
    void Read(int* buffer, int frames) override
    {
        ++reads;
        for (int f = 0; f < frames; ++f)
            for (int c = 0; c < 4; ++c)
                *buffer++ = (position + f) * 4 + c + 1;
        position += frames;
    }
    int GetPositionSample() const override { return position; }
    // Found from where it stands, as a mixer's end is from its inputs'.
    int GetEndSample() const override { return position < kEndlessFrame ? kEndlessFrame : position; }
    void Seek(int frame) override { position = frame; }
    int reads = 0;
    int position = 0;
};

int Value(int frame, int channel)
{
    return frame * 4 + channel + 1;
}

struct Splitter {
    explicit Splitter(std::vector<int> dest, int capacity = LSplitterRing::kConsoleCapacityValues)
        : ringA(capacity), ringB(capacity)
    {
        counting = new LCountingSource;
        LSoundSource upstream(counting);
        primary = LSoundSource(new LSplitterPrimarySource(upstream, ringA, ringB, mutex, dest.data()));
        secondary = LSoundSource(new LSplitterSecondarySource(upstream, ringA, ringB, mutex, dest.data()));
        ringA.Clear();
        ringB.Clear();
    }
    LSplitterRing ringA, ringB;
    std::mutex mutex;
    LCountingSource* counting;
    LSoundSource primary, secondary;
};

std::vector<int> ReadFrames(const LSoundSource& source, int frames)
{
    std::vector<int> out(static_cast<size_t>(frames) * source.GetChannels(), -99);
    source.Read(out.data(), frames);
    return out;
}

struct DestCase {
    std::vector<int> dest;
    std::vector<int> primaryFrame0;    // the primary's first frame
    std::vector<int> secondaryFrame0;  // the secondary's first frame
};

TEST(Splitter, DestinationTable)
{
    const DestCase cases[] = {
        {{0, 1, 0, 1}, {Value(0, 0), Value(0, 1)}, {Value(0, 2), Value(0, 3)}},
        {{0, 1, 2, 3}, {Value(0, 0), Value(0, 1)}, {0, 0, Value(0, 2), Value(0, 3)}},
        {{1, 0, 3, 2}, {Value(0, 1), Value(0, 0)}, {0, 0, Value(0, 3), Value(0, 2)}},
        {{0, -1, 0, 1}, {Value(0, 0)}, {Value(0, 2), Value(0, 3)}},
        {{-1, 1, 1, -1}, {0, Value(0, 1)}, {0, Value(0, 2)}},
    };
    for (const DestCase& c : cases) {
        Splitter s(c.dest, 4001);
        EXPECT_EQ(ReadFrames(s.primary, 1), c.primaryFrame0);
        EXPECT_EQ(ReadFrames(s.secondary, 1), c.secondaryFrame0);
        EXPECT_EQ(s.counting->reads, 1);
    }
}

TEST(Splitter, TheUpstreamIsReadOnceForBothOutputs)
{
    Splitter s({0, 1, 0, 1});
    const std::vector<int> a = ReadFrames(s.primary, 512);
    const std::vector<int> b = ReadFrames(s.secondary, 512);
    EXPECT_EQ(s.counting->reads, 1);
    for (int f = 0; f < 512; ++f) {
        ASSERT_EQ(a[f * 2], Value(f, 0));
        ASSERT_EQ(b[f * 2 + 1], Value(f, 3));
    }
}

TEST(Splitter, AnIdleOutputFallsBehindAndSeekEmptiesBothRings)
{
    Splitter s({0, 1, 0, 1});
    ReadFrames(s.primary, 1000);
    EXPECT_EQ(s.ringB.GetHeldValues(), 2000);
    EXPECT_EQ(s.primary.GetPositionSample(), 1000);
    EXPECT_EQ(s.secondary.GetPositionSample(), 0);
    s.secondary.Seek(5);  // nothing
    EXPECT_EQ(s.ringB.GetHeldValues(), 2000);
    s.primary.Seek(7000);
    EXPECT_EQ(s.ringA.GetHeldValues(), 0);
    EXPECT_EQ(s.ringB.GetHeldValues(), 0);
    EXPECT_EQ(ReadFrames(s.secondary, 1)[0], Value(7000, 2));
}

// A stalled output loses its oldest whole frames; what it still has stays in
// channel order.
TEST(Splitter, AStalledOutputDropsItsOldestWholeFrames)
{
    Splitter s({0, 1, 2, 3}, 4 * 10 + 1);  // ring B: 10 four-channel frames
    ReadFrames(s.primary, 6);
    ReadFrames(s.primary, 6);
    ReadFrames(s.primary, 6);
    EXPECT_EQ(s.ringB.GetHeldValues(), 40);
    EXPECT_EQ(s.secondary.GetPositionSample(), 18 - 10);
    const std::vector<int> b = ReadFrames(s.secondary, 10);
    for (int f = 0; f < 10; ++f) {
        EXPECT_EQ(b[f * 4 + 0], 0);
        EXPECT_EQ(b[f * 4 + 2], Value(8 + f, 2)) << f;
        EXPECT_EQ(b[f * 4 + 3], Value(8 + f, 3)) << f;
    }
}

// Two players on their own threads at their own block sizes each get the whole
// stream in order; each asks its output's end and position between blocks, as
// a player's feeder does (run under ThreadSanitizer for the locking).
TEST(Splitter, TwoReaderThreadsGetIdenticalStreams)
{
    Splitter s({0, 1, 0, 1});
    constexpr int kFrames = 200000;
    // Both start together, so that their reads overlap.
    std::atomic<int> started {0};
    auto reader = [&started](const LSoundSource& source, int block, int channelBase, bool& ok) {
        std::vector<int> out(static_cast<size_t>(block) * 2);
        ok = true;
        started.fetch_add(1);
        while (started.load() < 2)
            std::this_thread::yield();
        for (int f = 0; f < kFrames; f += block) {
            ok = ok && source.GetEndSample() > source.GetPositionSample() && !source.IsStreaming();
            source.Read(out.data(), block);
            for (int i = 0; i < block && ok; ++i)
                ok = out[i * 2] == Value(f + i, channelBase) && out[i * 2 + 1] == Value(f + i, channelBase + 1);
        }
    };
    bool primaryOk = false, secondaryOk = false;
    std::thread a(reader, std::cref(s.primary), 500, 0, std::ref(primaryOk));
    std::thread b(reader, std::cref(s.secondary), 640, 2, std::ref(secondaryOk));
    a.join();
    b.join();
    EXPECT_TRUE(primaryOk);
    EXPECT_TRUE(secondaryOk);
}

} // namespace
