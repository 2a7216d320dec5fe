// Channel rules of the packed RGB converters, with the values a reader can
// check by hand.
#include "LConvertPixelFormatRGB.h"

#include "LConvertPixelFormat.h"
#include "PixelTestImages.h"

#include <gtest/gtest.h>

using namespace pixeltest;

namespace {

// Converts a one-pixel image given as bytes (B8G8R8A8, B8G8R8, R8G8B8A8) or
// a word (16-bit codes) and returns the destination pixel's bytes.
std::vector<uint8_t> ConvertPixel(pixelformat_t from, std::vector<uint8_t> in, pixelformat_t to,
                                  uint8_t fill = 0)
{
    LImageBuffer src = MakeImage(from, 1, 1);
    // Copies as many bytes as the caller gave, so the vector must hold exactly one pixel of the
    // source format.
    std::memcpy(Pixel(src, 0, 0), in.data(), in.size());
    // The fill is what the destination holds beforehand. It matters for B5G5R5X1, whose top bit
    // some conversions leave as they find it.
    LImageBuffer dst = MakeImage(to, 1, 1, false, 0, fill);
    // Not fatal, so after a refused conversion the fill bytes are returned and the caller's
    // comparison fails too.
    EXPECT_TRUE(LConvertPixelFormat(dst, src));
    const uint8_t* p = Pixel(dst, 0, 0);
    return std::vector<uint8_t>(p, p + LPixelFormatBytesPerStep(to));
}

// Splits a word low byte first, as the 16-bit formats lie in memory here: W(0x07E0) is {0xE0,
// 0x07}.
std::vector<uint8_t> W(uint16_t word)
{
    return {uint8_t(word), uint8_t(word >> 8)};
}

} // namespace

TEST(LConvertPixelFormatRGB, ChannelRules)
{
    struct Case {
        const char* name;
        pixelformat_t from;
        std::vector<uint8_t> in;
        pixelformat_t to;
        std::vector<uint8_t> out;
    };
    // Widening repeats a channel's top bits below it: 5-bit 16 becomes 128 + 4 = 132, 6-bit 32
    // becomes 128 + 2 = 130, and 5-bit 16 becomes 33 in six bits. Narrowing drops low bits, so 7
    // gives 0 and 8 gives 1. An 8-bit alpha becomes its top bit, so 128 is the first to set it. In
    // the leak case green 15 must become 30; shifting the whole word would pull in blue's top bit
    // (26 has it set) and give 31.
    const Case cases[] = {
        {"pure green 565 widens to 255", kPixelFormatB5G6R5, W(0x07E0), kPixelFormatB8G8R8A8, {0, 255, 0, 255}},
        {"pure blue 565", kPixelFormatB5G6R5, W(0x001F), kPixelFormatB8G8R8A8, {255, 0, 0, 255}},
        {"middle of each 565 channel", kPixelFormatB5G6R5, W(0x8410), kPixelFormatB8G8R8A8, {132, 130, 132, 255}},
        {"565 to R8G8B8A8", kPixelFormatB5G6R5, W(0x8410), kPixelFormatR8G8B8A8, {132, 130, 132, 255}},
        {"565 to B8G8R8", kPixelFormatB5G6R5, W(0xF800), kPixelFormatB8G8R8, {0, 0, 255}},
        {"blue does not leak into widened green", kPixelFormatB5G5R5X1, W(15 << 5 | 26), kPixelFormatB5G6R5,
         W(30 << 5 | 26)},
        {"565 green 6 to 5 bits", kPixelFormatB5G6R5, W(0x07E0), kPixelFormatB5G5R5A1, W(0x8000 | 31 << 5)},
        {"alpha 127 clears the alpha bit", kPixelFormatB8G8R8A8, {255, 255, 255, 127}, kPixelFormatB5G5R5A1,
         W(0x7FFF)},
        {"alpha 128 sets the alpha bit", kPixelFormatB8G8R8A8, {255, 255, 255, 128}, kPixelFormatB5G5R5A1, W(0xFFFF)},
        {"alpha bit widens to 255", kPixelFormatB5G5R5A1, W(0x8000), kPixelFormatB8G8R8A8, {0, 0, 0, 255}},
        {"clear alpha bit widens to 0", kPixelFormatB5G5R5A1, W(0x7FFF), kPixelFormatB8G8R8A8, {255, 255, 255, 0}},
        {"R8G8B8A8 alpha to the bit", kPixelFormatR8G8B8A8, {248, 0, 8, 200}, kPixelFormatB5G5R5A1,
         W(0x8000 | 31 << 10 | 1)},
        {"blue 7 truncates to 0", kPixelFormatB8G8R8A8, {7, 0, 0, 255}, kPixelFormatB5G6R5, W(0)},
        {"blue 8 truncates to 1", kPixelFormatB8G8R8A8, {8, 0, 0, 255}, kPixelFormatB5G6R5, W(1)},
        {"blue 1 widens back to 8", kPixelFormatB5G6R5, W(1), kPixelFormatB8G8R8A8, {8, 0, 0, 255}},
        {"green 8 bits to 6", kPixelFormatB8G8R8A8, {0, 0xFF, 0, 0}, kPixelFormatB5G6R5, W(0x07E0)},
        {"red and blue swap, alpha copied", kPixelFormatB8G8R8A8, {1, 2, 3, 4}, kPixelFormatR8G8B8A8, {3, 2, 1, 4}},
        {"R8G8B8A8 to B8G8R8A8", kPixelFormatR8G8B8A8, {1, 2, 3, 4}, kPixelFormatB8G8R8A8, {3, 2, 1, 4}},
        {"B8G8R8 gets alpha 255", kPixelFormatB8G8R8, {1, 2, 3}, kPixelFormatB8G8R8A8, {1, 2, 3, 255}},
        {"B8G8R8 to R8G8B8A8", kPixelFormatB8G8R8, {1, 2, 3}, kPixelFormatR8G8B8A8, {3, 2, 1, 255}},
        {"B8G8R8 sets the alpha bit", kPixelFormatB8G8R8, {0, 0, 0}, kPixelFormatB5G5R5A1, W(0x8000)},
        {"B8G8R8A8 drops alpha into B8G8R8", kPixelFormatB8G8R8A8, {1, 2, 3, 4}, kPixelFormatB8G8R8, {1, 2, 3}},
        {"alpha bit to X bit unchanged", kPixelFormatB5G5R5A1, W(0x8123), kPixelFormatB5G5R5X1, W(0x8123)},
        {"X bit to alpha bit unchanged", kPixelFormatB5G5R5X1, W(0x0123), kPixelFormatB5G5R5A1, W(0x0123)},
        {"5 to 8 bits fills with top bits", kPixelFormatB5G5R5X1, W(16 << 10 | 16 << 5 | 16), kPixelFormatB8G8R8,
         {132, 132, 132}},
        {"5 to 6 bits green", kPixelFormatB5G5R5A1, W(16 << 5), kPixelFormatB5G6R5, W(33 << 5)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConvertPixel(c.from, c.in, c.to), c.out) << c.name;
}

// Bit 15 of a B5G5R5X1 word survives when the source is one of these four formats. B5G5R5A1 is not
// in the list because its words are copied whole, top bit included.
TEST(LConvertPixelFormatRGB, XBitOfTheDestinationIsKept)
{
    // Alpha is 0 in the first entry and 255 in the last, so a converter that let alpha reach the X
    // bit would fail with one fill or the other.
    const std::pair<pixelformat_t, std::vector<uint8_t>> sources[] = {
        {kPixelFormatB8G8R8A8, {10, 200, 30, 0}},
        {kPixelFormatB8G8R8, {10, 200, 30}},
        {kPixelFormatB5G6R5, W(0x1234)},
        {kPixelFormatR8G8B8A8, {10, 200, 30, 255}},
    };
    for (const auto& [from, in] : sources) {
        for (uint8_t fill : {uint8_t(0xFF), uint8_t(0x00)}) {
            SCOPED_TRACE(testing::Message() << from << " fill " << int(fill));
            // 19 pixels: the vector kernels and the scalar remainder alike.
            LImageBuffer src = MakeImage(from, 19, 2);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 19; ++x)
                    std::memcpy(Pixel(src, x, y), in.data(), in.size());
            LImageBuffer dst = MakeImage(kPixelFormatB5G5R5X1, 19, 2, false, 0, fill);
            ASSERT_TRUE(LConvertPixelFormat(dst, src));
            // The A1 form takes the X1 word as it is, which makes the kept bit visible as alpha to
            // whoever converts next.
            LImageBuffer alpha = MakeImage(kPixelFormatB5G5R5A1, 19, 2);
            ASSERT_TRUE(LConvertPixelFormat(alpha, dst));
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 19; ++x) {
                    // Fill 0xFF starts every word with bit 15 set, fill 0x00 with it clear, and
                    // the conversion may change neither.
                    EXPECT_EQ(Word(dst, x, y) & 0x8000, fill ? 0x8000 : 0);
                    EXPECT_EQ(Word(alpha, x, y), Word(dst, x, y)); // the kept bit becomes the alpha bit
                }
        }
    }
}

// Random words carry both values of bit 15, so the trip through the X form loses alpha if either
// direction clears, sets or keeps that bit instead of copying it.
TEST(LConvertPixelFormatRGB, AlphaAndXFormsRoundTripWordForWord)
{
    LImageBuffer a = MakeImage(kPixelFormatB5G5R5A1, 9, 3);
    FillRandom(a, 3);
    LImageBuffer x = MakeImage(kPixelFormatB5G5R5X1, 9, 3);
    LImageBuffer back = MakeImage(kPixelFormatB5G5R5A1, 9, 3);
    ASSERT_TRUE(LConvertPixelFormat(x, a));
    ASSERT_TRUE(LConvertPixelFormat(back, x));
    EXPECT_EQ(PixelBytes(back), PixelBytes(a));
}

TEST(LConvertPixelFormatRGB, EveryPixelOfEveryWidthAndNothingPastTheRow)
{
    // Relies on the packed RGB codes running without a gap from 0 to kPixelFormatR8G8B8A8. Equal
    // codes are included, so plain copies are checked too.
    for (int from = 0; from <= kPixelFormatR8G8B8A8; ++from) {
        for (int to = 0; to <= kPixelFormatR8G8B8A8; ++to) {
            // Widths on both sides of 8, whole multiples of it, and odd lengths that leave a
            // remainder after any even-sized block.
            for (int width : {1, 3, 7, 8, 9, 13, 24, 33}) {
                SCOPED_TRACE(testing::Message() << from << " -> " << to << " width " << width);
                LImageBuffer src = MakeImage(from, width, 3);
                FillRandom(src, uint32_t(width * 121 + from * 11 + to));
                // Four extra bytes per row, filled with 0xEE, show any write past the last pixel.
                LImageBuffer dst = MakeImage(to, width, 3, false, 4, 0xEE);
                const std::vector<uint8_t> before = Bytes(dst);
                ASSERT_TRUE(LConvertPixelFormat(dst, src));
                EXPECT_TRUE(PaddingEqual(dst.GetFormat(), Bytes(dst), before));
                // Each pixel matches a conversion of that pixel alone.
                for (int y = 0; y < 3; ++y)
                    for (int x = 0; x < width; ++x) {
                        const uint8_t* in = Pixel(src, x, y);
                        // The single pixel starts from the same 0xEE fill as the full image;
                        // otherwise a kept X bit would differ between the two. Having no
                        // neighbours, it also exposes a pixel mixed up with the one beside it.
                        const std::vector<uint8_t> one =
                            ConvertPixel(from, {in, in + LPixelFormatBytesPerStep(from)}, to, 0xEE);
                        ASSERT_EQ(0, std::memcmp(Pixel(dst, x, y), one.data(), one.size())) << x << ", " << y;
                    }
            }
        }
    }
}

TEST(LConvertPixelFormatRGB, BottomUpDestinationHoldsThePictureUpright)
{
    LImageBuffer src = MakeImage(kPixelFormatB8G8R8, 2, 3);
    // Gives each pixel a grey of its own, from 0 to 90, so that any exchange of rows or columns
    // changes a checked value.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x)
            std::memset(Pixel(src, x, y), 40 * y + 10 * x, 3);
    LImageBuffer dst = MakeImage(kPixelFormatB8G8R8A8, 2, 3, true);
    ASSERT_TRUE(LConvertPixelFormatRGBtoRGBA(dst, src));
    const uint8_t* memory = dst.GetPlaneData(0);
    for (int y = 0; y < 3; ++y) {
        // Picture row 0 is expected at offset 2 * stride and row 2 at offset 0. Bytes 0 and 4 are
        // the blue of the two pixels, and byte 7 is the alpha the converter adds.
        const uint8_t* row = memory + (2 - y) * dst.GetStride(); // top row last in memory
        EXPECT_EQ(row[0], 40 * y);
        EXPECT_EQ(row[4], 40 * y + 10);
        EXPECT_EQ(row[7], 255);
    }
}

TEST(LConvertPixelFormatRGB, ConvertersRefuseOtherFormatsAndSizes)
{
    LImageBuffer src = MakeImage(kPixelFormatB8G8R8A8, 3, 2);
    LImageBuffer taller = MakeImage(kPixelFormatB5G6R5, 3, 3, false, 0, 0x11);
    LImageBuffer wrongCode = MakeImage(kPixelFormatB8G8R8, 3, 2, false, 0, 0x11);
    const std::vector<uint8_t> tallerBefore = Bytes(taller), wrongBefore = Bytes(wrongCode);
    // The template names the destination format first and the source second. The extra parentheses
    // keep the macro from splitting the call at the comma between them.
    EXPECT_FALSE((LConvertPixelFormatRGB<LPFB5G6R5, LPFB8G8R8A8>(taller, src)));
    EXPECT_FALSE((LConvertPixelFormatRGB<LPFB5G6R5, LPFB8G8R8A8>(wrongCode, src)));
    EXPECT_FALSE(LConvertPixelFormatRGBtoRGBA(src, src)); // a B8G8R8A8 source
    // A refusal has to come before the first write, so both destinations must still hold what they
    // were filled with.
    EXPECT_EQ(Bytes(taller), tallerBefore);
    EXPECT_EQ(Bytes(wrongCode), wrongBefore);
}
