/*
 * Checks the two memory streams that image codecs read from and write to. The input stream walks a
 * block of known length and clamps reads, skips and seeks to its end. The output stream writes at
 * a position into a growing array, where a seek changes nothing by itself and the next write
 * extends the array if needed. Its chunked Write also reports progress to a job and can be stopped
 * between chunks.
 */
#include "LInputStreamBuffer.h"
#include "LOutputStreamByteArray.h"
#include "support/RecordingJob.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The length is passed explicitly, so zero bytes in the array do not cut the string short.
std::string Contents(const LSizedArray<unsigned char>& array)
{
    return std::string(reinterpret_cast<const char*>(array.GetData()), array.GetLength());
}

TEST(InputStreamBuffer, ReadsAtMostWhatRemains)
{
    const char data[] = "abcdef";
    LInputStreamBuffer s(data, 6);
    char out[8] = {};
    EXPECT_EQ(s.Read(out, 4), 4u);
    EXPECT_EQ(std::string(out, 4), "abcd");
    // Only two bytes are left, so the read is short and returns the count it delivered.
    EXPECT_EQ(s.Read(out, 4), 2u);
    EXPECT_EQ(s.GetRemaining(), 0u);
    uint8_t byte = 0;
    EXPECT_FALSE(s.ReadByte(byte));
    EXPECT_FALSE(s.PeekByte(byte));
}

TEST(InputStreamBuffer, SkipsAndSeeksWithinTheData)
{
    const char data[] = "abcdef";
    LInputStreamBuffer s(data, 6);
    s.Skip(2);
    EXPECT_EQ(s.GetPosition(), 2u);
    s.Skip(100);
    EXPECT_EQ(s.GetPosition(), 6u);
    s.SetPosition(1);
    uint8_t byte = 0;
    ASSERT_TRUE(s.PeekByte(byte));
    EXPECT_EQ(byte, 'b');
    // Position 1 of 6 leaves 5 bytes, and the peek has not used one up.
    EXPECT_EQ(s.GetRemaining(), 5u);
    s.SetPosition(1000);
    EXPECT_EQ(s.GetPosition(), 6u);
    EXPECT_EQ(s.GetRemaining(), 0u);
}

TEST(InputStreamBuffer, IsUnusableWithoutData)
{
    EXPECT_FALSE(LInputStreamBuffer(nullptr, 10).IsUsable());
    // The claimed length of 10 is ignored when the pointer is null. Empty data behind a real
    // pointer is still usable, as the next check shows.
    EXPECT_EQ(LInputStreamBuffer(nullptr, 10).GetRemaining(), 0u);
    EXPECT_TRUE(LInputStreamBuffer("", 0).IsUsable());
}

TEST(OutputStreamByteArray, GrowsByHalfItsCapacityOrToWhatIsNeeded)
{
    LSizedArray<unsigned char> array;
    // Emptying the array first gives the stream a starting capacity of 0, from which the growth
    // steps below are counted.
    array.Empty();
    LOutputStreamByteArray s(&array);
    EXPECT_EQ(s.GetCapacity(), 0u);
    ASSERT_TRUE(s.WriteBytes("12345", 5));
    EXPECT_EQ(s.GetCapacity(), 5u);
    ASSERT_TRUE(s.WriteBytes("6789", 4));
    EXPECT_EQ(s.GetCapacity(), 9u); // 1.5 x 5 = 7.5 -> 7, less than the 9 needed
    ASSERT_TRUE(s.WriteBytes("A", 1));
    EXPECT_EQ(s.GetCapacity(), 13u); // 1.5 x 9 = 13.5 -> 13
    EXPECT_EQ(Contents(array), "123456789A");
}

TEST(OutputStreamByteArray, WritesFixedWidthValuesInEitherByteOrder)
{
    LSizedArray<unsigned char> array;
    LOutputStreamByteArray s(&array);
    ASSERT_TRUE(s.WriteUInt8(0x01));
    ASSERT_TRUE(s.WriteUInt16LE(0x0302));
    ASSERT_TRUE(s.WriteUInt16BE(0x0405));
    ASSERT_TRUE(s.WriteUInt32LE(0x09080706));
    ASSERT_TRUE(s.WriteUInt32BE(0x0A0B0C0D));
    // The values are chosen so that correct byte orders give 1 to 13 in sequence: 0x09080706
    // written low byte first gives 06 07 08 09.
    EXPECT_EQ(Contents(array), std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D", 13));
}

TEST(OutputStreamByteArray, SeekingBackOverwritesWithoutShortening)
{
    LSizedArray<unsigned char> array;
    LOutputStreamByteArray s(&array);
    ASSERT_TRUE(s.WriteBytes("abcdef", 6));
    s.SetPosition(1);
    // High byte first, 0x5859 is the letters X and Y. They replace b and c, and the length stays
    // 6.
    ASSERT_TRUE(s.WriteUInt16BE(0x5859));
    EXPECT_EQ(s.GetPosition(), 3u);
    EXPECT_EQ(Contents(array), "aXYdef");
}

// New blocks are not cleared, so the gap a seek past the end leaves must be
// zeroed by the write; bytes left in the heap by earlier blocks never show.
TEST(OutputStreamByteArray, AWriteAfterASeekPastTheEndLeavesZerosInTheGap)
{
    // The three sizes put the gap at different places relative to the block's growth.
    for (uint32_t gapAt : {3u, 40u, 5000u}) {
        LSizedArray<unsigned char> array;
        LOutputStreamByteArray s(&array);
        const std::string filler(gapAt, 'x');
        ASSERT_TRUE(s.WriteBytes(filler.data(), gapAt));
        ASSERT_TRUE(s.WriteBytes("\xFF\xFF\xFF\xFF", 4)); // grows, then is passed over below
        s.SetPosition(gapAt);
        ASSERT_TRUE(s.WriteBytes("ab", 2));
        // The array already ends at gapAt + 4, so the gap starts there and not at the current
        // position, gapAt + 2. The two 0xFF bytes in between are real data and must survive, which
        // leaves 3996 bytes to be zeroed.
        s.SetPosition(gapAt + 4000);
        ASSERT_TRUE(s.WriteBytes("end", 3));
        const std::string contents = Contents(array);
        ASSERT_EQ(contents.size(), gapAt + 4003u);
        EXPECT_EQ(contents.substr(gapAt, 4), "ab\xFF\xFF");
        EXPECT_EQ(contents.substr(gapAt + 4, 3996), std::string(3996, '\0')) << gapAt;
        EXPECT_EQ(contents.substr(gapAt + 4000), "end");
    }
}

TEST(OutputStreamByteArray, AWriteThatWouldPassFourGibibytesFailsAndKeepsTheArray)
{
    LSizedArray<unsigned char> array;
    LOutputStreamByteArray s(&array);
    ASSERT_TRUE(s.WriteBytes("abc", 3));
    s.SetPosition(0xFFFFFFF0u);
    // 0xFFFFFFF0 + 18 wraps to 2 in 32 bits, which would look like a small write inside the array.
    EXPECT_FALSE(s.WriteBytes("0123456789abcdefgh", 18));
    EXPECT_EQ(Contents(array), "abc");
}

TEST(OutputStreamByteArray, FailsWithoutAnArray)
{
    LOutputStreamByteArray s(nullptr);
    EXPECT_FALSE(s.HasArray());
    EXPECT_FALSE(s.WriteUInt8(1));
}

TEST(OutputStreamByteArray, ChunkedWriteReportsProgressPerChunk)
{
    LSizedArray<unsigned char> array;
    LOutputStreamByteArray s(&array);
    const std::vector<unsigned char> data(20000, 0x42);
    RecordingJob job;
    EXPECT_EQ(s.Write(job, data.data(), uint32_t(data.size())), kProcessDone);
    EXPECT_EQ(array.GetLength(), 20000u);
    // 20000 bytes go out in chunks of 8192, 8192 and 3616, with one report after each.
    ASSERT_EQ(job.lProgress.size(), 3u);
    EXPECT_DOUBLE_EQ(job.lProgress[0], 8192.0 / 20000.0);
    EXPECT_DOUBLE_EQ(job.lProgress[1], 16384.0 / 20000.0);
    EXPECT_DOUBLE_EQ(job.lProgress[2], 1.0);
}

TEST(OutputStreamByteArray, ChunkedWriteStopsAfterAChunkWhenAsked)
{
    LSizedArray<unsigned char> array;
    LOutputStreamByteArray s(&array);
    const std::vector<unsigned char> data(20000, 0x42);
    RecordingJob job(1);
    EXPECT_EQ(s.Write(job, data.data(), uint32_t(data.size())), kProcessStopped);
    // The stop is asked for after a chunk has been written, so the first 8192 bytes remain in the
    // array.
    EXPECT_EQ(array.GetLength(), 8192u);

    RecordingJob idle;
    // With nothing to write the result is still done, and no share of a zero total is computed.
    EXPECT_EQ(s.Write(idle, data.data(), 0), kProcessDone);
    EXPECT_TRUE(idle.lProgress.empty());
}

} // namespace
