// The Sun raster reader and writer: row lengths, byte-encoded runs across
// rows, colour maps with their bounds, channel order, and refusals.

#include "LProcessRASLoad.h"
#include "support/ImageBytes.h"

#include <gtest/gtest.h>

namespace {

// The loader takes these eight big-endian words, 32 bytes in all, and mapLength counts the bytes
// of all three colour planes together, so a map of 2 entries has length 6.
Bytes Header(uint32_t width, uint32_t height, uint32_t depth, uint32_t type = 1, uint32_t mapType = 0,
             uint32_t mapLength = 0)
{
    // The fifth word is the data length. It stays 0 here even in files that load, so the reader
    // must work out row sizes from width, height and depth.
    return Bytes().be32(0x59A66A95).be32(width).be32(height).be32(depth).be32(0).be32(type).be32(mapType).be32(mapLength);
}

// Gives 24 for the images that load, whatever depth the file has, and 0 for a refusal.
int32_t Load(LImageBuffer& buffer, const Bytes& file)
{
    return LoadBytes(buffer, file.data, LImage::kEncodingRAS);
}

TEST(RASLoad, OneBitRowsAreWholeSixteenBitWords)
{
    LImageBuffer buffer;
    // 17 pixels make two words: 4 bytes a row; a set bit is black.
    ASSERT_EQ(Load(buffer, Header(17, 1, 1).u8s({0x80, 0x00, 0x80, 0x00})), 24);
    ARGBPixels expected(17, 0xFFFFFF);
    // Bits are read from the high end: the top bit of byte 0 is pixel 0 and the top bit of byte 2
    // is pixel 16. The other 15 bits of the second word are padding and must not become pixels.
    expected[0] = expected[16] = 0;
    EXPECT_EQ(RGBOf(buffer), expected);
    // 16 pixels: 2 bytes a row.
    ASSERT_EQ(Load(buffer, Header(16, 2, 1).u8s({0xFF, 0xFF, 0, 0})), 24);
    // The last pixel comes from bytes 2 and 3. Rows padded to 4 bytes would use up the data after
    // the first row.
    EXPECT_EQ(RGBOf(buffer).back(), 0xFFFFFFu);
}

TEST(RASLoad, TwentyFourBitRowsHaveAPadByteWhenOdd)
{
    LImageBuffer buffer;
    Bytes file = Header(3, 2, 24);
    // Three pixels take 9 bytes, so a tenth is added to keep the row even. A reader that kept the
    // pad would start the second row with 0 and shift its colours by one byte.
    file.u8s({1, 2, 3, 4, 5, 6, 7, 8, 9, 0}).u8s({10, 11, 12, 13, 14, 15, 16, 17, 18, 0});
    ASSERT_EQ(Load(buffer, file), 24);
    EXPECT_EQ(RGBOf(buffer), (ARGBPixels{0x030201, 0x060504, 0x090807, 0x0C0B0A, 0x0F0E0D, 0x121110}));

    // Type 3 stores red first.
    Bytes rgb = Header(1, 1, 24, 3).u8s({1, 2, 3, 0});
    ASSERT_EQ(Load(buffer, rgb), 24);
    EXPECT_EQ(RGBOf(buffer), ARGBPixels{0x010203});
}

TEST(RASLoad, ThirtyTwoBitPixelsCarryAlphaFirst)
{
    LImageBuffer buffer;
    ASSERT_EQ(Load(buffer, Header(2, 1, 32).u8s({0x80, 1, 2, 3, 0xFF, 4, 5, 6})), 24);
    EXPECT_EQ(buffer.GetCode(), kPixelFormatB8G8R8A8);
    // The bytes run alpha, blue, green, red, so 0x80, 1, 2, 3 becomes 0x80030201.
    EXPECT_EQ(PixelsOf(buffer), (ARGBPixels{0x80030201, 0xFF060504}));
    // Pad bytes that are all 0 are not alpha.
    ASSERT_EQ(Load(buffer, Header(2, 1, 32).u8s({0, 1, 2, 3, 0, 4, 5, 6})), 24);
    EXPECT_EQ(PixelsOf(buffer), (ARGBPixels{0xFF030201, 0xFF060504}));
}

TEST(RASLoad, ByteEncodedRunsContinueIntoTheNextRow)
{
    // Rows of 4 bytes: a run of 4 starting at byte 2 ends the first row and
    // starts the second with two bytes; then an escaped 0x80 and 0x22.
    Bytes file = Header(4, 2, 8, 2);
    // In 0x80 0x03 0x11 the count is one less than the run, giving four bytes of 0x11, and 0x80
    // 0x00 stands for a single 0x80. That makes 2 + 4 + 1 + 1 = 8 bytes, exactly two rows.
    file.u8s({0x01, 0x02, 0x80, 0x03, 0x11, 0x80, 0x00, 0x22});
    LImageBuffer buffer;
    ASSERT_EQ(Load(buffer, file), 24);
    EXPECT_EQ(RGBOf(buffer),
              (ARGBPixels{0x010101, 0x020202, 0x111111, 0x111111, 0x111111, 0x111111, 0x808080, 0x222222}));

    file.data.pop_back();
    EXPECT_EQ(Load(buffer, file), 0) << "data ends inside the last row";
}

TEST(RASLoad, ColourMapPlanesWithIndicesChecked)
{
    Bytes map = Bytes().u8s({0x10, 0x11, 0x20, 0x21, 0x30, 0x31}); // red, green, blue planes of 2 entries
    LImageBuffer buffer;
    // Entry 1 takes the second byte of each plane, 0x11, 0x21 and 0x31, so index 1 gives 0x112131.
    ASSERT_EQ(Load(buffer, Header(2, 1, 8, 1, 1, 6).append(map).u8s({1, 0})), 24);
    EXPECT_EQ(RGBOf(buffer), (ARGBPixels{0x112131, 0x102030}));
    // 0x40 has bits 0 and 1 for the two pixels. With a map a set bit picks entry 1 instead of
    // black.
    ASSERT_EQ(Load(buffer, Header(2, 1, 1, 1, 1, 6).append(map).u8s({0x40, 0})), 24);
    EXPECT_EQ(RGBOf(buffer), (ARGBPixels{0x102030, 0x112131}));
    EXPECT_EQ(Load(buffer, Header(2, 1, 8, 1, 1, 6).append(map).u8s({2, 0})), 0) << "index past the map";
}

TEST(RASLoad, RefusesBadHeaders)
{
    struct Case {
        const char* what;
        Bytes file;
    };
    // Sixteen bytes cover a 2 x 1 image at the depths used here, even after a map of 3 or 4 bytes,
    // so those cases fail for their header value and not for missing data.
    const Bytes row = Bytes().fill(16);
    const std::vector<Case> cases = {
        {"bad magic", Bytes().be32(0x59A66A96).append(Header(2, 1, 8).append(row))},
        {"type 4", Header(2, 1, 8, 4).append(row)},
        {"8-bit with map type 2", Header(2, 1, 8, 1, 2, 3).append(row)},
        {"1-bit with map type 2", Header(2, 1, 1, 1, 2, 3).append(row)},
        {"24-bit with a colour map", Header(2, 1, 24, 1, 1, 3).append(row)},
        {"map length not three planes", Header(2, 1, 8, 1, 1, 4).append(row)},
        {"depth 4", Header(2, 1, 4).append(row)},
        {"zero width", Header(0, 1, 8).append(row)},
        {"rows missing", Header(2, 20, 8).append(row)},
        {"colour map cut short", Header(2, 1, 8, 1, 1, 300).append(row)},
        {"header cut short", Header(2, 1, 8).fill(0)},
    };
    for (const Case& c : cases) {
        LImageBuffer buffer;
        Bytes file = c.file;
        if (std::string(c.what) == "header cut short")
            file.data.resize(20);
        // The case holds the wrong magic followed by a whole header. Cutting out the good magic at
        // bytes 4 to 7 leaves a header that differs in its first word alone.
        if (std::string(c.what) == "bad magic")
            file.data.erase(file.data.begin() + 4, file.data.begin() + 8);
        EXPECT_EQ(Load(buffer, file), 0) << c.what;
    }
}

TEST(RASSave, TwoByTwoIsTheHeaderAndTwoRows)
{
    LImageBuffer image;
    FillBuffer(image, kPixelFormatB8G8R8, 2, 2, {0x010203, 0x040506, 0x070809, 0x0A0B0C});
    const std::string file = SaveBytes(image, LImage::kEncodingRAS);
    ASSERT_EQ(file.size(), 44u);
    // Two pixels take 6 bytes, already even, so no padding is added and the length word is 12.
    Bytes header = Bytes().be32(0x59A66A95).be32(2).be32(2).be32(24).be32(12).be32(1).be32(0).be32(0);
    EXPECT_EQ(file.substr(0, 32), header.str());
    EXPECT_EQ(file.substr(32), std::string("\x03\x02\x01\x06\x05\x04\x09\x08\x07\x0C\x0B\x0A", 12));
}

TEST(RASSave, OddWidthsArePaddedAndAnyFormatReadsBack)
{
    LImageBuffer image;
    const ARGBPixels pixels = PatternPixels(3, 4, true);
    FillBuffer(image, kPixelFormatB8G8R8A8, 3, 4, pixels);
    const std::string file = SaveBytes(image, LImage::kEncodingRAS);
    // Each row is 3 x 3 = 9 bytes plus one pad byte. The alpha of the source is not stored, which
    // is why it is masked off before comparing.
    ASSERT_EQ(file.size(), 32u + 4 * 10);
    LImageBuffer back;
    ASSERT_EQ(LoadBytes(back, file, LImage::kEncodingRAS), 24);
    ARGBPixels opaque = pixels;
    for (uint32_t& p : opaque)
        p &= 0xFFFFFF;
    EXPECT_EQ(RGBOf(back), opaque);
}

} // namespace
