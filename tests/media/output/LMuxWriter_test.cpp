/*
 * Drives the buffered writer over a real output stream, once into a temporary file that is read
 * back and once into a device that refuses bytes. Both tests mix bytes handed over with bytes
 * built in place through Space and then Commit, and check that Position counts what is still
 * buffered.
 */
#include "LMuxWriter.h"
#include "support/MuxPeers.h"

#include <gtest/gtest.h>

using namespace muxtest;

namespace {

// Random-sized appends, in place and copied, come out whole and in order,
// whatever the buffer size and however the first flush falls.
TEST(MuxWriter, BytesArriveInOrderAcrossBufferBoundaries)
{
    struct Case {
        size_t capacity;
        size_t early; // bytes flushed on their own first (a header)
    };
    // With early 0 an empty Put and Flush must still succeed; 999 stops one byte short of the
    // 1000-byte buffer, and 5000 exceeds the 4096-byte one.
    for (const Case c : {Case{64, 0}, Case{64, 13}, Case{1000, 999}, Case{4096, 5000}}) {
        SCOPED_TRACE(c.capacity);
        TempFolder folder;
        LOutputStreamFileNotify stream;
        ASSERT_TRUE(stream.Open(folder.Path("w").c_str()));
        LMuxWriter out(stream, c.capacity);
        std::vector<unsigned char> expected;
        uint32_t seed = 1;
        auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
        std::vector<unsigned char> header(c.early, 0x5A);
        out.Put(header.data(), header.size());
        expected = header;
        ASSERT_TRUE(out.Flush());
        for (int i = 0; i < 500; ++i) {
            std::vector<unsigned char> b(next() % (i % 50 == 0 ? 3 * c.capacity : 200) + 1);
            for (auto& x : b)
                x = static_cast<unsigned char>(next() >> 24);
            // Up to 192 bytes are asked of Space even when capacity is 64, so one request may
            // exceed the buffer.
            if (i % 3 == 0 && b.size() <= 192) {
                memcpy(out.Space(b.size()), b.data(), b.size());
                out.Commit(b.size());
            } else {
                out.Put(b.data(), b.size());
            }
            expected.insert(expected.end(), b.begin(), b.end());
            ASSERT_EQ(out.Position(), expected.size());
        }
        ASSERT_TRUE(out.Flush());
        EXPECT_EQ(ReadFileBytes(folder.Path("w")), expected);
    }
}

TEST(MuxWriter, FirstFailureSticksAndPositionsKeepCounting)
{
    LOutputStreamFileNotify stream;
    // On Linux this device opens normally but refuses writes for lack of space.
    ASSERT_TRUE(stream.Open("/dev/full"));
    LMuxWriter out(stream, 64);
    out.PutZeros(10);
    EXPECT_FALSE(out.Failed()) << "still buffered";
    EXPECT_FALSE(out.Flush());
    EXPECT_TRUE(out.Failed());
    out.PutZeros(1000);
    memset(out.Space(100), 1, 100);
    out.Commit(100);
    // 10 + 1000 + 100: bytes handed over after the failure count too.
    EXPECT_EQ(out.Position(), 1110u);
    EXPECT_FALSE(out.Flush());
}

} // namespace
