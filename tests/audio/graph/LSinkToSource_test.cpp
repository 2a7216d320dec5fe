/*
 * Checks a byte ring that passes interleaved int frames from a sink to a source, both built on the
 * same ring. What happens at its limits depends on who is attached: a full ring drops frames while
 * there is no reader, and an empty one gives zeros at once while there is no writer. With a writer
 * attached, a read that runs short waits until frames arrive or the sink closes.
 */
#include "LSinkToSourceBase.h"
#include "LSinkToSourceSink.h"
#include "LSinkToSourceSource.h"
#include "LSoundSink.h"
#include "LSoundSource.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

// The ring with its owner's reference, released at the end of the test.
struct Ring {
    explicit Ring(unsigned capacity, unsigned char channels = 2)
        : ring(new LSinkToSourceBase(44100, channels, 0x200000, capacity))
    {
    }
    // Locals are destroyed in reverse order, so the sinks and sources declared after a Ring are
    // gone before this reference is released.
    ~Ring() { ring->Release(); }
    LSinkToSourceBase* ring;
};

TEST(SinkToSourceRing, WithoutAReaderAFullRingDropsTheRest)
{
    Ring r(17);  // one byte free: room for two 8-byte frames
    LSoundSink sink(new LSinkToSourceSink(*r.ring));
    const int frames[] = {1, 2, 3, 4, 5, 6};
    // The third frame does not fit (17 - 1 = 16 bytes, 16 / 8 = 2 frames), yet the call reports
    // all three; only the held count shows the loss.
    EXPECT_EQ(sink.Write(frames, 3), 3);
    EXPECT_EQ(r.ring->GetHeldFrames(), 2);
    LSoundSource source(new LSinkToSourceSource(*r.ring));
    EXPECT_EQ(source.GetPositionSample(), 0);
    EXPECT_EQ(source.GetEndSample(), 2);
    int out[4] = {};
    source.Read(out, 2);
    EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{1, 2, 3, 4}));
    // The end counts what the ring still holds, not a running total, so it falls from 2 to 0 after
    // the read.
    EXPECT_EQ(source.GetEndSample(), 0);
}

TEST(SinkToSourceRing, AnEmptyRingWithoutAWriterReadsZerosAtOnce)
{
    Ring r(LSinkToSourceBase::kMicrophoneCapacityBytes);
    LSoundSource source(new LSinkToSourceSource(*r.ring));
    EXPECT_FALSE(source.IsStreaming());
    std::vector<int> out(20, 7);
    const auto start = std::chrono::steady_clock::now();
    source.Read(out.data(), 10);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    for (int v : out)
        ASSERT_EQ(v, 0);
}

TEST(SinkToSourceRing, DestroyingTheSinkFrontWakesABlockedReader)
{
    Ring r(LSinkToSourceBase::kMicrophoneCapacityBytes);
    LSoundSource source(new LSinkToSourceSource(*r.ring));
    auto* front = new LSinkToSourceSink(*r.ring);
    LSoundSink sink(front);
    EXPECT_TRUE(source.IsStreaming());
    const int two[] = {5, 6, 7, 8};
    sink.Write(two, 2);
    std::vector<int> out(8, -1);
    std::thread reader([&] { source.Read(out.data(), 4); });  // takes 2, then waits
    // Gives the reader time to take the two held frames and start waiting for the other two.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto start = std::chrono::steady_clock::now();
    sink.Close();
    reader.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    EXPECT_EQ(out, (std::vector<int>{5, 6, 7, 8, 0, 0, 0, 0}));
    EXPECT_FALSE(source.IsStreaming());
}

// A writer and a reader on their own threads through a small ring: every frame
// arrives once and in order (run under ThreadSanitizer for the ordering).
TEST(SinkToSourceRing, WriterAndReaderThreadsPassEveryFrame)
{
    Ring r(8 * 100 + 1);
    // Both ends must exist before the threads run: a missing reader would cost frames, a missing
    // writer would put zeros among them.
    LSoundSource source(new LSinkToSourceSource(*r.ring));
    LSoundSink sink(new LSinkToSourceSink(*r.ring));
    constexpr int kFrames = 50000;
    std::thread writer([&] {
        std::vector<int> block(2 * 37);
        // Blocks of 37 against reads of 64 in a ring of 100 frames make the wrap fall at changing
        // places. The last write is 50000 - 49987 = 13 frames.
        for (int f = 0; f < kFrames; f += 37) {
            for (int i = 0; i < 37; ++i) {
                block[i * 2] = f + i;
                block[i * 2 + 1] = -(f + i);
            }
            sink.Write(block.data(), std::min(37, kFrames - f));
        }
    });
    std::vector<int> in(2 * 64);
    bool ok = true;
    for (int f = 0; f < kFrames && ok; f += 64) {
        const int n = std::min(64, kFrames - f);
        source.Read(in.data(), n);
        for (int i = 0; i < n && ok; ++i)
            ok = in[i * 2] == f + i && in[i * 2 + 1] == -(f + i);
    }
    writer.join();
    EXPECT_TRUE(ok);
}

TEST(SinkToSourceRing, ResetEmptiesTheRing)
{
    Ring r(101);
    LSoundSink sink(new LSinkToSourceSink(*r.ring));
    const int frames[] = {1, 2, 3, 4};
    sink.Write(frames, 2);
    r.ring->Reset();
    EXPECT_EQ(r.ring->GetHeldFrames(), 0);
    // The sink keeps its own count of written frames, which a reset of the ring leaves alone.
    EXPECT_EQ(sink.GetFramesWritten(), 2);
}

} // namespace
