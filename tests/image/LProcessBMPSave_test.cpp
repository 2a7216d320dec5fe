// The BMP writer: the exact bytes of small files, alpha on the background,
// and round trips through the reader.

#include "LProcessBMPSave.h"
#include "support/ImageBytes.h"
#include "support/RecordingJob.h"

#include <gtest/gtest.h>

namespace {

// Puts four little-endian bytes together, lowest first. Each char goes through uint8_t because a
// signed char above 0x7F would otherwise widen to a negative number and set the high bits. It
// reads up to at + 3 unchecked, so assert the file size before calling it.
uint32_t LE32At(const std::string& s, size_t at)
{
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
           uint32_t(uint8_t(s[at + 3])) << 24;
}

// The tests below use 0 for 24 bits per pixel and 1 for 32 bits with alpha.
LImageEncodeSettings Choice(int32_t pixelFormat)
{
    LImageEncodeSettings settings;
    settings.bmp.SetPixelFormat(pixelFormat);
    return settings;
}

// Three pixels take 9 bytes, padded to 12 per row. Two rows make 24 bytes of pixels, and 54 bytes
// of headers bring the file to 78.
TEST(BMPSave, ThreeByTwoDefaultFileHasItsSizesFilledIn)
{
    LImageBuffer image;
    FillBuffer(image, kPixelFormatB8G8R8, 3, 2, {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F, 0x101112});
    image.SetResolution(3780, 3780);
    const std::string file = SaveBytes(image, LImage::kEncodingBMP);
    ASSERT_EQ(file.size(), 78u);
    EXPECT_EQ(file.substr(0, 2), "BM");
    EXPECT_EQ(LE32At(file, 2), 78u);  // file size
    EXPECT_EQ(LE32At(file, 10), 54u); // pixel data offset
    EXPECT_EQ(LE32At(file, 14), 40u); // header size
    EXPECT_EQ(LE32At(file, 22), 2u);  // positive height: bottom row first
    EXPECT_EQ(LE32At(file, 34), 24u); // image size
    EXPECT_EQ(LE32At(file, 38), 3780u);
    // The first row written is the buffer's last row, blue first, padded.
    EXPECT_EQ(file.substr(54, 12), std::string("\x0C\x0B\x0A\x0F\x0E\x0D\x12\x11\x10\0\0\0", 12));
}

// One pixel is 3 bytes, so each row gains one zero byte. The second buffer row comes first in the
// file.
TEST(BMPSave, WidthOneRowsArePaddedToFourBytes)
{
    LImageBuffer image;
    FillBuffer(image, kPixelFormatB8G8R8, 1, 2, {0x112233, 0x445566});
    const std::string file = SaveBytes(image, LImage::kEncodingBMP);
    ASSERT_EQ(file.size(), 54u + 8u);
    EXPECT_EQ(file.substr(54), std::string("\x66\x55\x44\0\x33\x22\x11\0", 8));
}

TEST(BMPSave, AlphaIsLaidOnTheBackgroundFor24Bits)
{
    LImageBuffer image;
    // The second pixel has alpha 255 and must come out unchanged. Putting it through the blend
    // would darken it: 0x30 * 255 >> 8 is 0x2F.
    FillBuffer(image, kPixelFormatB8G8R8A8, 2, 1, {0x80C80000, 0xFF102030});
    const std::string file = SaveBytes(image, LImage::kEncodingBMP);
    ASSERT_EQ(file.size(), 54u + 8u);
    // red 200 at alpha 128 on white: (200 * 128 + 255 * 127) >> 8 = 226.
    // Blue and green 0 become 255 * 127 >> 8 = 126.
    EXPECT_EQ(file.substr(54, 6), std::string("\x7E\x7E\xE2\x30\x20\x10", 6));

    LImageEncodeSettings black;
    black.bmp.SetBackgroundColour(LPixelColour{0, 0, 0, 255});
    const std::string onBlack = SaveBytes(image, LImage::kEncodingBMP, black);
    EXPECT_EQ(onBlack.substr(54, 3), std::string("\0\0\x64", 3)); // 200 * 128 >> 8
}

// With 32 bits a row is a multiple of four bytes by itself, so no padding follows the pixels.
TEST(BMPSave, ChoiceOneWrites32BitsKeepingOrAddingAlpha)
{
    LImageBuffer withAlpha;
    // The second pixel has alpha 0, yet its colour must reach the file as it is, neither blended
    // nor multiplied by alpha.
    FillBuffer(withAlpha, kPixelFormatB8G8R8A8, 2, 1, {0x80C80000, 0x00102030});
    const std::string file = SaveBytes(withAlpha, LImage::kEncodingBMP, Choice(1));
    ASSERT_EQ(file.size(), 54u + 8u);
    EXPECT_EQ(uint8_t(file[28]), 32);
    EXPECT_EQ(file.substr(54), std::string("\0\0\xC8\x80\x30\x20\x10\0", 8));

    LImageBuffer opaque;
    FillBuffer(opaque, kPixelFormatB8G8R8, 1, 1, {0x102030});
    const std::string converted = SaveBytes(opaque, LImage::kEncodingBMP, Choice(1));
    // A source without alpha is written as opaque, 0xFF in the fourth byte.
    EXPECT_EQ(converted.substr(54), std::string("\x30\x20\x10\xFF", 4));
}

TEST(BMPSave, UnknownChoiceFailsAfterTheFileHeader)
{
    LImageBuffer image;
    FillBuffer(image, kPixelFormatB8G8R8, 1, 1, {0});
    LSizedArray<unsigned char> array;
    LOutputStreamByteArray stream(&array);
    LCODEC_BMP_EncodeSettings settings;
    settings.SetPixelFormat(2);
    LProcessBMPSave<LOutputStreamByteArray> record(image, settings, stream);
    RecordingJob job;
    EXPECT_EQ(Process(job, record), kProcessFailed);
    // The 14 bytes are the file header, which is already in the stream when the choice of 2 is
    // refused. A caller that sees the failure is left with this partial output.
    EXPECT_EQ(array.GetLength(), 14u);
    // The failure is told by the result alone; the job gets no error message.
    EXPECT_TRUE(job.lErrors.empty());
}

TEST(BMPSave, StopAfterARowReturnsStopped)
{
    LImageBuffer image;
    FillBuffer(image, kPixelFormatB8G8R8, 2, 3, PatternPixels(2, 3));
    LSizedArray<unsigned char> array;
    LOutputStreamByteArray stream(&array);
    LProcessBMPSave<LOutputStreamByteArray> record(image, LCODEC_BMP_EncodeSettings(), stream);
    // The argument is the number of the stop test that answers yes, here the first.
    RecordingJob job(1);
    EXPECT_EQ(Process(job, record), kProcessStopped);
    EXPECT_EQ(job.lStatus.front().first, "Encoding BMP image");
}

// Seven pixels need 3 bytes of padding per row at 24 bits and none at 32, so both row layouts are
// read back.
TEST(BMPSave, RoundTripsThroughTheReader)
{
    for (const bool alpha : {false, true}) {
        LImageBuffer image;
        const ARGBPixels pixels = PatternPixels(7, 5, alpha);
        FillBuffer(image, alpha ? kPixelFormatB8G8R8A8 : kPixelFormatB8G8R8, 7, 5, pixels);
        // The two resolutions differ so that swapping the axes would show.
        image.SetResolution(2835, 1000);
        const std::string file = SaveBytes(image, LImage::kEncodingBMP, Choice(alpha ? 1 : 0));
        LImageBuffer back;
        // LoadBytes returns the source's bits per pixel, which tells the two layouts apart.
        ASSERT_EQ(LoadBytes(back, file, LImage::kEncodingBMP), alpha ? 32 : 24);
        EXPECT_EQ(PixelsOf(back), pixels) << "alpha " << alpha;
        EXPECT_EQ(back.GetFormat().resolutionX, 2835);
        EXPECT_EQ(back.GetFormat().resolutionY, 1000);
    }
}

} // namespace
