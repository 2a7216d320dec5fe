// The one-picture GIF writer, read back by ImageMagick: pictures of up to 256
// colours come back pixel-exact (also when the LZW table fills and starts
// afresh), richer pictures within the palette's error.

#include "LProcessGIFSave.h"
#include "support/ImageBytes.h"
#include "support/PeerProgram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// ImageMagick's reading of a GIF as 0xRRGGBB pixels (empty when it fails).
ARGBPixels PeerDecode(const std::string& gif)
{
    std::string raw;
    ARGBPixels pixels;
    // The GIF goes in on standard input and headerless RGB comes back, three bytes per pixel. The
    // picture's size is not in that output, so callers compare a flat list of pixels.
    if (!RunPeerProgram({"convert", "gif:-", "-depth", "8", "rgb:-"}, gif, raw))
        return pixels;
    // Testing i + 2 keeps the reads inside the data and drops an incomplete last triple.
    for (size_t i = 0; i + 2 < raw.size(); i += 3)
        pixels.push_back(uint32_t(uint8_t(raw[i])) << 16 | uint32_t(uint8_t(raw[i + 1])) << 8 | uint8_t(raw[i + 2]));
    return pixels;
}

// Calls colour for each pixel, row by row from the top, and sets alpha to 255. The parameter is a
// plain function pointer, so a lambda passed here can't capture anything.
ARGBPixels Generate(int32_t width, int32_t height, uint32_t (*colour)(int32_t x, int32_t y))
{
    ARGBPixels pixels;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            pixels.push_back(0xFF000000 | colour(x, y));
    return pixels;
}

class GIFSave : public testing::Test {
protected:
    void SetUp() override
    {
        // A skip raised in SetUp keeps the test body from running, so a machine without the
        // program reports skipped tests instead of failures.
        if (!PeerProgramExists("convert"))
            GTEST_SKIP() << "convert is missing: install imagemagick (scripts/setup-deps.sh)";
    }
};

TEST_F(GIFSave, PicturesOfUpTo256ColoursComeBackExactly)
{
    // GIF stores the table size as n for 2^(n+1) entries. Three colours therefore need a table of
    // four, which is tableBits 2 and a stored 1. One colour still takes the smallest table, two
    // entries.
    struct Case {
        const char* name;
        int32_t width, height;
        uint32_t (*colour)(int32_t, int32_t);
        int tableBits; // size bits of the global table + 1
    };
    const Case cases[] = {
        {"one colour", 5, 3, [](int32_t, int32_t) -> uint32_t { return 0x336699; }, 1},
        {"two colours, odd width", 7, 5, [](int32_t x, int32_t y) -> uint32_t { return (x + y) % 2 ? 0xFFFFFF : 0; }, 1},
        {"three colours", 9, 4, [](int32_t x, int32_t) -> uint32_t { return uint32_t(x % 3) * 0x404040; }, 2},
        {"256 colours in noise: the code table fills and starts afresh", 300, 200,
         [](int32_t x, int32_t y) -> uint32_t {
             // The top byte of the product picks one of 256 levels in a scattered order. LZW codes
             // end at 12 bits, and 60,000 such pixels repeat too little to stay within one table.
             const uint32_t h = uint32_t(x * 7919 + y * 104729) * 2654435761u;
             // The product can pass 24 bits (255 * 0x010203 is 0x100FEFD), hence the mask. Levels
             // still give distinct colours, because the lowest byte is the level times 3 modulo
             // 256 and 3 is odd.
             return (h >> 24) * 0x010203 & 0xFFFFFF;
         },
         8},
    };
    for (const Case& c : cases) {
        const ARGBPixels source = Generate(c.width, c.height, c.colour);
        LImageBuffer buffer;
        FillBuffer(buffer, kPixelFormatB8G8R8A8, c.width, c.height, source);
        const std::string gif = SaveBytes(buffer, LImage::kEncodingGIF);
        // The signature and screen descriptor take 13 bytes, the smallest table 6 and the image
        // descriptor 10. This check comes first because the lines below index into the file.
        ASSERT_GE(gif.size(), 13u + 6 + 10 + 2) << c.name;
        EXPECT_EQ(gif.substr(0, 6), "GIF89a") << c.name;
        const uint8_t screenPacked = uint8_t(gif[10]);
        EXPECT_EQ(screenPacked & 0x80, 0x80) << c.name << ": the palette is a global table";
        EXPECT_EQ((screenPacked & 7) + 1, c.tableBits) << c.name;
        // The image descriptor must follow the table directly, so an extension block put between
        // them would fail this test. For tableBits 2 the offset is 13 + 3 * 4 = 25.
        const size_t descriptor = 13 + 3 * (size_t(1) << c.tableBits);
        ASSERT_GT(gif.size(), descriptor + 10) << c.name;
        EXPECT_EQ(uint8_t(gif[descriptor]), 0x2C) << c.name;
        EXPECT_EQ(uint8_t(gif[descriptor + 9]), 0) << c.name << ": no local table";
        EXPECT_EQ(uint8_t(gif.back()), 0x3B) << c.name;

        // The source carries alpha 255 and the decoded pixels have none, so alpha is cleared
        // before comparing.
        ARGBPixels expected = source;
        for (uint32_t& p : expected)
            p &= 0xFFFFFF;
        EXPECT_EQ(PeerDecode(gif), expected) << c.name;
    }
}

TEST_F(GIFSave, ManyColoursStayWithinThePalettesError)
{
    // Smooth gradients and a pattern of small shapes in about 30,000 colours.
    const int32_t width = 320, height = 240;
    // Each channel stays within 0 to 255, so no shift spills into its neighbour: blue falls from
    // 200 to 40.5 or rises from 40 to 135.7 across the width. The pattern is a checkerboard of
    // 20-pixel squares.
    const ARGBPixels source = Generate(width, height, [](int32_t x, int32_t y) -> uint32_t {
        const double r = 127.5 + 127.5 * std::sin(x * 0.031 + y * 0.007);
        const double g = y * 255.0 / 239.0;
        const double b = ((x / 20 + y / 20) % 2) ? 200.0 - x * 0.5 : 40.0 + x * 0.3;
        return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
    });
    LImageBuffer buffer;
    FillBuffer(buffer, kPixelFormatB8G8R8, width, height, source);
    const std::string gif = SaveBytes(buffer, LImage::kEncodingGIF);
    const ARGBPixels decoded = PeerDecode(gif);
    // Stops here when decoding failed and gave no pixels, before the two lists are compared.
    ASSERT_EQ(decoded.size(), source.size());
    EXPECT_GE(PSNR(source, decoded), 30.0);
    EXPECT_LT(gif.size(), size_t(width * height)); // compressed below a byte per pixel
}

// This suite doesn't use the GIFSave fixture, so it also runs where convert is missing.
TEST(GIFSaveLimits, SidesBeyondTheSixteenBitFieldsAreRefused)
{
    LImageBuffer wide;
    wide.Create(kPixelFormatB8G8R8A8, 65536, 1);
    // Shows that the buffer itself exists, so the refusal below comes from the width.
    ASSERT_TRUE(wide.IsValid());
    std::vector<uint8_t> gif;
    EXPECT_FALSE(LGIFEncodePicture(wide, gif));
    EXPECT_TRUE(gif.empty());
    EXPECT_EQ(SaveBytes(wide, LImage::kEncodingGIF), "");

    LImageBuffer widest;
    // 65535 is the largest value of a 16-bit field and must still be accepted.
    widest.Create(kPixelFormatB8G8R8A8, 65535, 1);
    EXPECT_TRUE(LGIFEncodePicture(widest, gif));
}

} // namespace
