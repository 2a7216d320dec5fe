// YUV decoding: the colours of both decoders in both ranges, the walks over
// odd sizes and bottom-up sources, and the kept X bit.
#include "LConvertYUVToRGB.h"

#include "LConvertPixelFormat.h"
#include "PixelTestImages.h"

#include <gtest/gtest.h>

using namespace pixeltest;

namespace {

// Decodes small YUV images into B8G8R8, B8G8R8A8 and 16-bit formats and checks the colours. The
// destination picks the arithmetic: planar sources meet a finer decoder for B8G8R8 and a coarser
// one for B8G8R8A8, so the same input can have two expected results. Decode sends a uniform image
// through LConvertPixelFormat and returns the one colour its pixels must share. Several later
// tests vary the rows or chroma samples instead, so that a pixel decoded from the wrong one shows.
struct Rgb {
    int blue, green, red;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "B" << c.blue << " G" << c.green << " R" << c.red;
}

// A uniform 18 x 3 source (vector kernel, scalar remainder, odd last row)
// decoded into B8G8R8 or B8G8R8A8; every pixel must agree.
Rgb Decode(pixelformat_t from, pixelformat_t to, uint8_t y, uint8_t u, uint8_t v)
{
    constexpr int kWidth = 18, kHeight = 3;
    LImageBuffer src = MakeImage(from, kWidth, kHeight);
    if (from == kPixelFormatYUYV422) {
        for (int row = 0; row < kHeight; ++row)
            for (int x = 0; x < kWidth; x += 2) {
                uint8_t* group = src.GetScreenRow(row) + 2 * x;
                group[0] = group[2] = y;
                group[1] = u;
                group[3] = v;
            }
    } else {
        FillYUV(src, y, u, v);
    }
    LImageBuffer dst = MakeImage(to, kWidth, kHeight);
    // EXPECT rather than ASSERT, since a function that returns a value cannot hold an ASSERT.
    EXPECT_TRUE(LConvertPixelFormat(dst, src));
    const uint8_t* first = Pixel(dst, 0, 0);
    const Rgb colour = {first[0], first[1], first[2]};
    for (int row = 0; row < kHeight; ++row)
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t* p = Pixel(dst, x, row);
            EXPECT_EQ((Rgb{p[0], p[1], p[2]}), colour) << x << ", " << row;
            // In B8G8R8 a pixel has three bytes, and p[3] would already belong to the next pixel
            // or lie past the row's pixels.
            if (to == kPixelFormatB8G8R8A8) {
                EXPECT_EQ(p[3], 255);
            }
        }
    return colour;
}

} // namespace

TEST(LConvertYUVToRGB, DecodedColours)
{
    constexpr pixelformat_t kYUYV = kPixelFormatYUYV422, kStudio = kPixelFormatYUV420P,
                            kFull = kPixelFormatYUVJ420P;
    // The names stand for the decoder that a planar source meets at that destination. They do not
    // hold for YUYV: its white reaches 255 in B8G8R8A8, where the planar studio decoder stops at
    // 253.
    constexpr pixelformat_t k10Bit = kPixelFormatB8G8R8, k5Bit = kPixelFormatB8G8R8A8;
    struct Case {
        const char* name;
        pixelformat_t from, to;
        uint8_t y, u, v;
        Rgb rgb;
    };
    // Studio luma is stretched from 16, so grey 128 becomes 112 * 255 / 219 = 130.4, while full
    // range keeps 128. In studio red the blue sum is about 75.7 - 76.6, just below zero, and must
    // clamp to 0 instead of wrapping to 255. In the high extreme green stays at 125, since large U
    // and V both lower it.
    const Case cases[] = {
        {"studio black", kStudio, k10Bit, 16, 128, 128, {0, 0, 0}},
        {"studio black, 5-bit", kStudio, k5Bit, 16, 128, 128, {0, 0, 0}},
        {"studio black, YUYV", kYUYV, k10Bit, 16, 128, 128, {0, 0, 0}},
        {"studio white", kStudio, k10Bit, 235, 128, 128, {255, 255, 255}},
        {"studio white, YUYV", kYUYV, k5Bit, 235, 128, 128, {255, 255, 255}},
        {"studio white, 5-bit falls short", kStudio, k5Bit, 235, 128, 128, {253, 253, 253}},
        {"studio grey", kStudio, k10Bit, 128, 128, 128, {130, 130, 130}},
        {"studio grey, 5-bit", kStudio, k5Bit, 128, 128, 128, {130, 130, 130}},
        {"full 16", kFull, k10Bit, 16, 128, 128, {16, 16, 16}},
        {"full 16, 5-bit", kFull, k5Bit, 16, 128, 128, {16, 16, 16}},
        {"full 235", kFull, k10Bit, 235, 128, 128, {235, 235, 235}},
        {"full 235, 5-bit", kFull, k5Bit, 235, 128, 128, {235, 235, 235}},
        {"full 128", kFull, k10Bit, 128, 128, 128, {128, 128, 128}},
        {"full 128, 5-bit", kFull, k5Bit, 128, 128, 128, {128, 128, 128}},
        {"studio red, blue sum clamps", kStudio, k10Bit, 81, 90, 240, {0, 0, 254}},
        {"studio red, 5-bit", kStudio, k5Bit, 81, 90, 240, {0, 0, 254}},
        {"studio red, YUYV", kYUYV, k10Bit, 81, 90, 240, {0, 0, 254}},
        {"full red", kFull, k10Bit, 81, 90, 240, {14, 14, 238}},
        {"full red, 5-bit", kFull, k5Bit, 81, 90, 240, {13, 14, 239}},
        {"extremes clamp high", kStudio, k10Bit, 255, 255, 255, {255, 125, 255}},
        {"extremes clamp low", kFull, k5Bit, 0, 0, 0, {0, 136, 0}},
    };
    for (const Case& c : cases)
        for (LPixelConvertLevel level : {LPixelConvertLevel::Scalar, LPixelConvertSIMD::Supported()})
            AtLevel(level, [&] { EXPECT_EQ(Decode(c.from, c.to, c.y, c.u, c.v), c.rgb) << c.name; });
}

TEST(LConvertYUVToRGB, PackedDestinationsNarrowTheDecodedColour)
{
    // Studio Y 81, U 90, V 240 decodes to B 0, G 0, R 254 (10-bit).
    struct Case {
        pixelformat_t to;
        uint16_t word;
    };
    // Red 254 keeps its top five bits, 254 >> 3 = 31, which start at bit 11 in B5G6R5 and at bit
    // 10 in B5G5R5A1. The latter also gets its alpha bit 0x8000 set.
    const Case cases[] = {
        {kPixelFormatB5G6R5, 31 << 11},
        {kPixelFormatB5G5R5A1, 0x8000 | 31 << 10},
    };
    for (const Case& c : cases) {
        LImageBuffer src = MakeImage(kPixelFormatYUV420P, 17, 2);
        FillYUV(src, 81, 90, 240);
        LImageBuffer dst = MakeImage(c.to, 17, 2);
        ASSERT_TRUE(LConvertPixelFormat(dst, src));
        for (int x = 0; x < 17; ++x)
            EXPECT_EQ(Word(dst, x, 1), c.word) << c.to << " pixel " << x;
    }
}

TEST(LConvertYUVToRGB, XBitOfTheDestinationIsKept)
{
    // The destination starts once with all bits set and once with none, so both a cleared and a
    // forced X bit would show. Random YUV values vary the colours, whose red must not spill into
    // bit 15.
    for (pixelformat_t from : {kPixelFormatYUYV422, kPixelFormatYUV420P, kPixelFormatYUVJ420P})
        for (uint8_t fill : {uint8_t(0xFF), uint8_t(0)}) {
            LImageBuffer src = MakeImage(from, 21, 3);
            FillRandom(src, uint32_t(from + fill));
            LImageBuffer dst = MakeImage(kPixelFormatB5G5R5X1, 21, 3, false, 0, fill);
            ASSERT_TRUE(LConvertPixelFormat(dst, src));
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 21; ++x)
                    EXPECT_EQ(Word(dst, x, y) & 0x8000, fill ? 0x8000 : 0) << from;
        }
}

TEST(LConvertYUVToRGB, OddSizesUseTheLastChromaSampleAlone)
{
    // 5 x 3: chroma 3 x 2; each sample gets its own luma so that a pixel
    // decoded with the wrong sample shows.
    for (pixelformat_t to : {kPixelFormatB8G8R8A8, kPixelFormatB8G8R8}) {
        LImageBuffer src = MakeImage(kPixelFormatYUVJ420P, 5, 3);
        FillYUV(src, 100, 128, 128);
        // V runs over 128, 138, 148 in the first chroma row and 158, 168, 178 in the second. Pixel
        // (4, 2) must use sample (2, 1), thus 178, with no blend from a neighbour.
        for (int cy = 0; cy < 2; ++cy)
            for (int cx = 0; cx < 3; ++cx)
                Chroma(src, 2, cx, cy) = uint8_t(128 + 10 * (cy * 3 + cx)); // V drives red
        LImageBuffer dst = MakeImage(to, 5, 3);
        ASSERT_TRUE(LConvertPixelFormat(dst, src));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                // The reference is a 1 x 1 image with the expected luma and chroma, so there is no
                // second sample to take by mistake. It is decoded into the same destination
                // format, so its rounding is comparable.
                LImageBuffer one = MakeImage(kPixelFormatYUVJ420P, 1, 1);
                FillYUV(one, 100, 128, Chroma(src, 2, x / 2, y / 2));
                LImageBuffer oneOut = MakeImage(to, 1, 1);
                ASSERT_TRUE(LConvertPixelFormat(oneOut, one));
                EXPECT_EQ(0, std::memcmp(Pixel(dst, x, y), Pixel(oneOut, 0, 0), LPixelFormatBytesPerStep(to)))
                    << to << " pixel " << x << ", " << y;
            }
    }
}

TEST(LConvertYUVToRGB, OddWidthYUYVTakesTheFirstLumaOfTheLastGroup)
{
    LImageBuffer src = MakeImage(kPixelFormatYUYV422, 3, 1);
    const uint8_t groups[8] = {16, 128, 235, 128, 235, 128, 16, 128}; // Y1 of the last group is black
    std::memcpy(src.GetPlaneData(0), groups, sizeof groups);
    LImageBuffer dst = MakeImage(kPixelFormatB8G8R8, 3, 1);
    ASSERT_TRUE(LConvertPixelFormat(dst, src));
    // With neutral chroma the three channels are equal, so the blue byte suffices. The last group
    // holds lumas 235 and 16: pixel 2 is white from the first and would be 0 from the second.
    EXPECT_EQ(Pixel(dst, 0, 0)[0], 0);
    EXPECT_EQ(Pixel(dst, 1, 0)[0], 255);
    EXPECT_EQ(Pixel(dst, 2, 0)[0], 255);
}

TEST(LConvertYUVToRGB, BottomUpPlanarSourceFlipsTheLumaOnly)
{
    // Luma rows stored bottom row first; chroma row 0 (serving image rows 0
    // and 1) still first in its plane.
    for (pixelformat_t to : {kPixelFormatB8G8R8A8, kPixelFormatB8G8R8}) {
        LImageBuffer src = MakeImage(kPixelFormatYUV420P, 20, 3, true);
        FillYUV(src, 128, 128, 128);
        for (int x = 0; x < 20; ++x) {
            src.GetPlaneData(0)[x] = 235;                      // last in memory order = image row 2
            src.GetPlaneData(0)[2 * src.GetStride() + x] = 16; // image row 0
        }
        for (int cx = 0; cx < 10; ++cx)
            Chroma(src, 2, cx, 0) = 240; // image rows 0 and 1 turn red
        LImageBuffer dst = MakeImage(to, 20, 3);
        ASSERT_TRUE(LConvertPixelFormat(dst, src));
        for (int x = 0; x < 20; ++x) {
            // Row 0 has luma 16, so its red comes from V alone, about 112 * 1.6 = 179, and green
            // falls below zero and clamps. Row 1 adds luma 128 and keeps some green. Row 2 uses
            // the neutral chroma row; 253 is the white of the coarser decoder.
            EXPECT_GT(Pixel(dst, x, 0)[2], 150) << "image row 0 red";
            EXPECT_EQ(Pixel(dst, x, 0)[1], 0);
            EXPECT_GT(Pixel(dst, x, 1)[2], Pixel(dst, x, 1)[1]) << "image row 1 red";
            EXPECT_GE(Pixel(dst, x, 2)[1], 253) << "image row 2 white";
        }
    }
}

TEST(LConvertYUVToRGB, ConvertersRefuseOtherFormatsAndSizes)
{
    LImageBuffer src = MakeImage(kPixelFormatYUV420P, 4, 2);
    LImageBuffer full = MakeImage(kPixelFormatYUVJ420P, 4, 2);
    LImageBuffer dst = MakeImage(kPixelFormatB8G8R8A8, 4, 2, false, 0, 0x77);
    LImageBuffer wide = MakeImage(kPixelFormatB8G8R8, 5, 2, false, 0, 0x77);
    const std::vector<uint8_t> before = Bytes(dst), wideBefore = Bytes(wide);
    EXPECT_FALSE(LConvertYUVJ420PToB8G8R8A8(dst, src)); // studio source for the full-range decoder
    // Both the range and the width are wrong here. The extra parentheses keep the comma between
    // the template arguments from splitting the macro argument.
    EXPECT_FALSE((LConvertYUV420PTo<LPFB8G8R8, LConvertYUVBase>(wide, full)));
    EXPECT_FALSE(LConvertYUYV422To<LPFB8G8R8A8>(dst, src));
    EXPECT_EQ(Bytes(dst), before);
    EXPECT_EQ(Bytes(wide), wideBefore);
}
