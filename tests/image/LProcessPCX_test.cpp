// The PCX reader and writer: run-length coding at its edges, the three
// layouts read, resolution in both directions, and refusals.

#include "LPCXRLEEncoder.h"
#include "LProcessPCXLoad.h"
#include "support/ImageBytes.h"
#include "support/RecordingJob.h"

#include <gtest/gtest.h>

namespace {

// A 128-byte header.
Bytes Header(int width, int height, int bitsPerPixel, int planes, int bytesPerLine, int encoding = 1, int version = 5,
             int dpi = 72)
{
    // The fields add up to 128 bytes: 16 up to the resolutions, 48 of palette, then planes at
    // offset 65 and bytes per line at 66, with zeros to the end. The tests append pixel data
    // straight after it.
    Bytes h;
    h.u8s({10, uint32_t(version), uint32_t(encoding), uint32_t(bitsPerPixel)});
    // The window is stored as first and last column and row, both inclusive, which is why the
    // sides are written less one.
    h.le16(0).le16(0).le16(uint32_t(width - 1)).le16(uint32_t(height - 1)).le16(uint32_t(dpi)).le16(uint32_t(dpi));
    h.fill(48, 0x55); // a 16-colour palette that a monochrome file ignores
    h.u8(0).u8(uint32_t(planes)).le16(uint32_t(bytesPerLine)).le16(1).fill(58);
    return h;
}

// Encodes one row and returns its bytes. Values are appended one at a time, and WriteRow must come
// last because the bytes reach the stream there.
std::string EncodeRow(const std::vector<uint8_t>& values)
{
    LPCXRLEEncoder encoder;
    // A value costs at most two bytes, a count and itself, and an odd row gets one more for
    // padding, hence 2n + 1. EXPECT is used because ASSERT can't return from a function that gives
    // back a value.
    EXPECT_TRUE(encoder.Init(uint32_t(2 * values.size() + 1)));
    for (uint8_t v : values)
        encoder.AppendValue(v);
    LSizedArray<unsigned char> array;
    LOutputStreamByteArray stream(&array);
    EXPECT_EQ(encoder.WriteRow(stream), kProcessDone);
    return std::string(reinterpret_cast<const char*>(array.GetData()), array.GetLength());
}

TEST(PCXEncoder, RunsStopAt63AndHighSingleValuesAreCounted)
{
    // A count byte is 0xC0 plus the run length, at most 63. So 100 splits into 63 (0xFF) and 37
    // (0xE5).
    EXPECT_EQ(EncodeRow(std::vector<uint8_t>(100, 7)), std::string("\xFF\x07\xE5\x07", 4));
    // 0xC5 written plain would read as a count of 5, so it gets a count of 1 before it. 0x10 is
    // below 0xC0 and needs none.
    EXPECT_EQ(EncodeRow({0xC5, 0x10}), std::string("\xC1\xC5\x10", 3));
    // An odd count of values is padded with a single 0.
    EXPECT_EQ(EncodeRow({1, 2, 3}), std::string("\x01\x02\x03\x00", 4));
}

TEST(PCXLoad, TwentyFourBitPlanesDropTheLinePadding)
{
    // Width 3, bytes per line 4: each plane's fourth byte is dropped.
    Bytes file = Header(3, 1, 8, 3, 4);
    file.u8s({0x10, 0x11, 0x12, 0x7E}); // red
    file.u8s({0x20, 0x21, 0x22, 0x7E}); // green
    file.u8s({0x30, 0x31, 0x32, 0x7E}); // blue
    LImageBuffer buffer;
    ASSERT_EQ(LoadBytes(buffer, file.data, LImage::kEncodingPCX), 24);
    // A pixel takes one byte from each plane: the first is 0x10, 0x20, 0x30. A 0x7E in the result
    // would mean that padding was read as a pixel.
    EXPECT_EQ(RGBOf(buffer), (ARGBPixels{0x102030, 0x112131, 0x122232}));
    // 72 / 0.0254 is 2834.6 pixels per metre, cut to a whole number.
    EXPECT_EQ(buffer.GetFormat().resolutionX, 2834); // 72 dots per inch
}

TEST(PCXLoad, RepeatsCarryAcrossPlanesAndRows)
{
    // Width 2, 3 planes, 2 rows: one repeat of 12 fills everything.
    Bytes file = Header(2, 2, 8, 3, 2);
    // Two bytes by three planes by two rows make 12, so the reader has to keep the rest of a
    // repeat when a plane or a row ends.
    file.u8s({0xC0 + 12, 0x42});
    LImageBuffer buffer;
    ASSERT_EQ(LoadBytes(buffer, file.data, LImage::kEncodingPCX), 24);
    EXPECT_EQ(RGBOf(buffer), ARGBPixels(4, 0x424242));

    // A repeat still pending after the last row is refused.
    Bytes tooLong = Header(2, 2, 8, 3, 2);
    tooLong.u8s({0xC0 + 13, 0x42});
    EXPECT_EQ(LoadBytes(buffer, tooLong.data, LImage::kEncodingPCX), 0);
}

TEST(PCXLoad, EncodingZeroStoresEveryBytePlain)
{
    Bytes file = Header(2, 1, 8, 3, 2, 0);
    // With run-length coding 0xC5 and 0xC1 would be counts. Here the six bytes are simply two red,
    // two green and two blue values.
    file.u8s({0xC5, 0xFF, 0xC1, 0x00, 0x01, 0x02});
    LImageBuffer buffer;
    ASSERT_EQ(LoadBytes(buffer, file.data, LImage::kEncodingPCX), 24);
    EXPECT_EQ(RGBOf(buffer), (ARGBPixels{0xC5C101, 0xFF0002}));
}

TEST(PCXLoad, CountByteC1FollowedByC5IsOneC5)
{
    Bytes file = Header(1, 1, 8, 3, 2);
    // C1 C5 gives one red value of 0xC5, and the 0 after it is padding. The byte after a count
    // must be taken as a value even when it looks like a count itself. Each C2 00 then fills one
    // plane of two bytes.
    file.u8s({0xC1, 0xC5, 0, 0xC2, 0, 0xC2, 0});
    LImageBuffer buffer;
    ASSERT_EQ(LoadBytes(buffer, file.data, LImage::kEncodingPCX), 24);
    EXPECT_EQ(RGBOf(buffer), (ARGBPixels{0xC50000}));
}

TEST(PCXLoad, MonochromeIsBlackAndWhiteWhateverTheHeaderPalette)
{
    Bytes file = Header(10, 1, 1, 1, 2);
    // Bits run from the most significant down and a set bit is white. The last two pixels come
    // from the top of the second byte, and its other six bits are padding.
    file.u8s({0b10110000, 0b01000000});
    LImageBuffer buffer;
    ASSERT_EQ(LoadBytes(buffer, file.data, LImage::kEncodingPCX), 1);
    // If the reader used the header's palette, grey 0x555555 would turn up here.
    EXPECT_EQ(RGBOf(buffer), (ARGBPixels{0xFFFFFF, 0, 0xFFFFFF, 0xFFFFFF, 0, 0, 0, 0, 0, 0xFFFFFF}));
}

TEST(PCXLoad, PaletteImageNeedsItsMarker)
{
    Bytes file = Header(2, 1, 8, 1, 2);
    // One plane of 8 bits holds palette indexes. The colours come after the pixels: a marker byte
    // of 12, then 256 entries of three bytes.
    file.u8s({0, 1});
    Bytes palette;
    palette.u8s({0x10, 0x20, 0x30, 0x40, 0x50, 0x60}).fill(768 - 6);
    LImageBuffer buffer;
    // The appending calls change the object they are called on, so each variant starts from a copy
    // of file.
    Bytes good = file;
    good.u8(12).append(palette);
    ASSERT_EQ(LoadBytes(buffer, good.data, LImage::kEncodingPCX), 8);
    EXPECT_EQ(RGBOf(buffer), (ARGBPixels{0x102030, 0x405060}));

    // A short palette leaves the missing entries black.
    Bytes shortPalette = file;
    shortPalette.u8(12).u8s({0x10, 0x20, 0x30, 0x40});
    ASSERT_EQ(LoadBytes(buffer, shortPalette.data, LImage::kEncodingPCX), 8);
    // Four palette bytes give the first entry and the red of the second, whose green and blue stay
    // 0.
    EXPECT_EQ(RGBOf(buffer), (ARGBPixels{0x102030, 0x400000}));

    Bytes noMarker = file;
    noMarker.u8(11).append(palette);
    EXPECT_EQ(LoadBytes(buffer, noMarker.data, LImage::kEncodingPCX), 0);
}

TEST(PCXLoad, RefusesBadHeadersAndShortData)
{
    struct Case {
        const char* what;
        Bytes file;
    };
    // 0xC6 0 is a repeat of six zeros, exactly the data of a 2 by 1 picture with three planes of
    // two bytes. The version cases thus differ from a good file in one header field. The 2 by 2
    // case needs 12 bytes and gets six.
    const std::vector<Case> cases = {
        {"version 1", Header(2, 1, 8, 3, 2, 1, 1).u8s({0xC6, 0})},
        {"version 6", Header(2, 1, 8, 3, 2, 1, 6).u8s({0xC6, 0})},
        {"4 bits per pixel", Header(2, 1, 4, 1, 2).u8s({0xC6, 0})},
        {"1 bit, 3 planes", Header(2, 1, 1, 3, 2).u8s({0xC6, 0})},
        {"4 planes", Header(2, 1, 8, 4, 2).u8s({0xC8, 0})},
        {"bytes per line below the width", Header(4, 1, 8, 3, 2).u8s({0xC6, 0})},
        {"data ends inside a row", Header(2, 2, 8, 3, 2).u8s({0xC6, 0})},
        {"count byte without its value", Header(2, 1, 8, 3, 2).u8s({0xC6})},
        {"header cut short", Header(2, 1, 8, 3, 2).fill(0).u8(0)},
    };
    for (const Case& c : cases) {
        LImageBuffer buffer;
        std::vector<uint8_t> data = c.file.data;
        // The table entry holds a whole header, and it is cut here to 100 of its 128 bytes.
        if (std::string(c.what) == "header cut short")
            data.resize(100);
        EXPECT_EQ(LoadBytes(buffer, data, LImage::kEncodingPCX), 0) << c.what;
    }
}

TEST(PCXSave, WritesA24BitRunLengthFileThatReadsBack)
{
    LImageBuffer image;
    const ARGBPixels pixels = PatternPixels(5, 3, true); // odd width; alpha is dropped
    FillBuffer(image, kPixelFormatB8G8R8A8, 5, 3, pixels);
    image.SetResolution(2834, 2834);
    const std::string file = SaveBytes(image, LImage::kEncodingPCX);
    ASSERT_GT(file.size(), 128u);
    EXPECT_EQ(uint8_t(file[0]), 10);
    EXPECT_EQ(uint8_t(file[1]), 5);
    EXPECT_EQ(uint8_t(file[2]), 1);
    EXPECT_EQ(uint8_t(file[3]), 8);
    // 2834 * 0.0254 is 71.98, cut to 71, so a resolution can lose a dot per inch when it is saved.
    EXPECT_EQ(uint8_t(file[12]), 71); // 2834 pixels per metre
    EXPECT_EQ(uint8_t(file[65]), 3);
    EXPECT_EQ(uint8_t(file[66]), 6); // bytes per line: width rounded up to even

    LImageBuffer back;
    ASSERT_EQ(LoadBytes(back, file, LImage::kEncodingPCX), 24);
    ARGBPixels opaque = pixels;
    for (uint32_t& p : opaque)
        p &= 0xFFFFFF;
    EXPECT_EQ(RGBOf(back), opaque);
}

// The last column, 65534, would still fit its 16-bit field. Bytes per line does not: 65535 rounded
// up to even is 65536.
TEST(PCXSave, RefusesSizesTheHeaderCannotHold)
{
    LImageBuffer wide;
    wide.Create(kPixelFormatB8G8R8, 65535, 1);
    ASSERT_TRUE(wide.IsValid());
    EXPECT_EQ(SaveBytes(wide, LImage::kEncodingPCX).size(), 0u);
}

} // namespace
