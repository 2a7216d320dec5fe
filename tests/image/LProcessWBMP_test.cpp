// The WBMP reader and writer: multi-byte integers, refusals, bit layout,
// and a dither that is the same on every run.

#include "LProcessWBMPLoad.h"
#include "LProcessWBMPSave.h"
#include "support/ImageBytes.h"
#include "support/RecordingJob.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Returns the exact bytes WriteMultiByteInteger emits for one value. The image is there only
// because the record's constructor takes one. A bad status is a non-fatal failure, so the caller's
// comparison still runs on whatever was written.
std::string WriteInteger(uint32_t value)
{
    LImageBuffer unused;
    LSizedArray<unsigned char> array;
    LOutputStreamByteArray stream(&array);
    LProcessWBMPSave<LOutputStreamByteArray> record(unused, stream);
    EXPECT_EQ(record.WriteMultiByteInteger(value), kProcessDone);
    return std::string(reinterpret_cast<const char*>(array.GetData()), array.GetLength());
}

TEST(WBMP, MultiByteIntegersBothWays)
{
    struct Case {
        uint32_t value;
        std::string bytes;
    };
    // Seven bits go in each byte, highest group first, and the top bit is set on every byte but
    // the last. 300 is 2 * 128 + 44, so it becomes 0x82 0x2C. Zero still takes one byte, and 2^28
    // - 1 is the largest value that fits in four. Strings holding a zero byte need an explicit
    // length, or they would end there.
    const std::vector<Case> cases = {
        {0, std::string(1, '\0')}, {127, "\x7F"}, {128, std::string("\x81\x00", 2)},
        {300, "\x82\x2C"},         {(1u << 28) - 1, "\xFF\xFF\xFF\x7F"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WriteInteger(c.value), c.bytes) << c.value;
        LImageBuffer unused;
        LProcessWBMPLoad<LInputStreamBuffer> record(LInputStreamBuffer(c.bytes.data(), c.bytes.size()), unused);
        uint32_t value = 0;
        ASSERT_EQ(record.ReadMultiByteInteger(value), kProcessDone);
        EXPECT_EQ(value, c.value);
    }
    LImageBuffer unused;
    // The top bit of 0x82 promises another byte and the data ends, so the reader must fail and not
    // settle for the 2 read so far.
    const std::string unfinished = "\x82";
    LProcessWBMPLoad<LInputStreamBuffer> record(LInputStreamBuffer(unfinished.data(), unfinished.size()), unused);
    uint32_t value = 0;
    EXPECT_EQ(record.ReadMultiByteInteger(value), kProcessFailed);
}

TEST(WBMPLoad, RowsArePaddedToWholeBytesAndSetBitsAreWhite)
{
    // 9 x 2: two bytes per row; spare bits of the last byte are ignored.
    const Bytes file = Bytes().u8s({0, 0, 9, 2, 0b10100000, 0b11111111, 0b00000001, 0b10000000});
    LImageBuffer buffer;
    ASSERT_EQ(LoadBytes(buffer, file.data, LImage::kEncodingWBMP), 2);
    EXPECT_EQ(buffer.GetCode(), kPixelFormatB8G8R8);
    const uint32_t W = 0xFFFFFF, K = 0;
    // Row one is 10100000 plus the first bit of 11111111, so its ninth pixel is white and the
    // other seven set bits must not appear. Row two ends with the last bit of 00000001 and the
    // first of 10000000, both white.
    EXPECT_EQ(RGBOf(buffer), (ARGBPixels{W, K, W, K, K, K, K, K, W, K, K, K, K, K, K, K, W, W}));
}

TEST(WBMPLoad, RefusesOtherTypesAndShortData)
{
    struct Case {
        const char* what;
        Bytes file;
    };
    // Each entry breaks one thing. In the last, 0x87 0x7F is 7 * 128 + 127 = 1023 for both sides,
    // so 1023 rows of 128 bytes are announced and one byte follows.
    const std::vector<Case> cases = {
        {"type 1", Bytes().u8s({1, 0, 8, 1, 0xFF})},
        {"fixed header 1", Bytes().u8s({0, 1, 8, 1, 0xFF})},
        {"width 0", Bytes().u8s({0, 0, 0, 1})},
        {"rows missing", Bytes().u8s({0, 0, 8, 2, 0xFF})},
        {"height cut inside its integer", Bytes().u8s({0, 0, 8, 0x81})},
        {"size past the data", Bytes().u8s({0, 0, 0x87, 0x7F, 0x87, 0x7F, 0xFF})},
    };
    for (const Case& c : cases) {
        LImageBuffer buffer;
        EXPECT_EQ(LoadBytes(buffer, c.file.data, LImage::kEncodingWBMP), 0) << c.what;
    }
}

TEST(WBMPSave, BlackAndWhiteRoundTripAndGreyIsDitheredTheSameEveryTime)
{
    LImageBuffer image;
    ARGBPixels pixels;
    // Every third pixel is white. 16 is not a multiple of 3, so the pattern shifts from row to row
    // and swapped rows would show.
    for (int i = 0; i < 16 * 3; ++i)
        pixels.push_back((i * 7) % 3 == 0 ? 0xFFFFFFFF : 0xFF000000);
    FillBuffer(image, kPixelFormatB8G8R8A8, 16, 3, pixels); // alpha ignored
    const std::string file = SaveBytes(image, LImage::kEncodingWBMP);
    // Two zero bytes, one byte each for width and height, then three rows of two bytes.
    ASSERT_EQ(file.size(), 4u + 2 * 3);
    EXPECT_EQ(file.substr(0, 4), std::string("\0\0\x10\x03", 4));
    LImageBuffer back;
    ASSERT_EQ(LoadBytes(back, file, LImage::kEncodingWBMP), 2);
    EXPECT_EQ(PixelsOf(back), pixels);

    // Mid grey: about half white, the same file on every save, whatever
    // anyone else does with the process's random numbers.
    LImageBuffer grey;
    FillBuffer(grey, kPixelFormatB8G8R8, 64, 64, ARGBPixels(64 * 64, 0xFF808080));
    const std::string first = SaveBytes(grey, LImage::kEncodingWBMP);
    // Disturbs the process-wide generator between the two saves; a dither drawing from std::rand
    // would now give another file.
    std::srand(77);
    (void)std::rand();
    EXPECT_EQ(SaveBytes(grey, LImage::kEncodingWBMP), first);
    LImageBuffer dithered;
    ASSERT_EQ(LoadBytes(dithered, first, LImage::kEncodingWBMP), 2);
    size_t white = 0;
    for (uint32_t p : RGBOf(dithered))
        white += p == 0xFFFFFF;
    // With 4096 pixels the count must lie between 1639 and 2456, around the half that level 128 of
    // 255 calls for.
    EXPECT_GT(white, 64u * 64 * 2 / 5);
    EXPECT_LT(white, 64u * 64 * 3 / 5);
}

TEST(WBMPSave, ReportsItsStatus)
{
    LImageBuffer image;
    FillBuffer(image, kPixelFormatB8G8R8, 9, 2, ARGBPixels(18, 0xFFFFFF));
    LSizedArray<unsigned char> array;
    LOutputStreamByteArray stream(&array);
    LProcessWBMPSave<LOutputStreamByteArray> record(image, stream);
    RecordingJob job;
    ASSERT_EQ(Process(job, record), kProcessDone);
    EXPECT_EQ(job.lStatus.front().first, "Encoding WBMP image");
    const std::string file(reinterpret_cast<const char*>(array.GetData()), array.GetLength());
    // Nine white pixels fill 0xFF and the top bit of the next byte; the seven spare bits are
    // written as zero, hence 0x80.
    EXPECT_EQ(file, std::string("\0\0\x09\x02\xFF\x80\xFF\x80", 8));
}

} // namespace
