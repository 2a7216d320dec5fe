/*
 * Checks the iterators that walk an image buffer pixel by pixel in one of eight scan orders, and
 * the conversion between stored pixels and colours that their Read and Write perform. The walking
 * tests label pixels by screen position, so the expected sequences hold for top-down and bottom-up
 * memory alike. The conversion tests use buffers of one pixel and compare raw bytes with ARGB
 * values. Off the end, or on a bad buffer or rectangle, an iterator reads a fixed invalid colour,
 * and a write past the end changes nothing.
 */
#include "LImageBuffer.h"
#include "LImageIterator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A 3 x 2 B8G8R8A8 buffer whose on-screen pixel (x, y) has blue 10 y + x.
LImageBuffer LabelledBuffer(bool bottomUp)
{
    LImageBuffer b;
    b.Create(kPixelFormatB8G8R8A8, 3, 2);
    // The orientation is set before the rows are filled, because GetScreenRow depends on it to
    // find the memory row of a screen row.
    b.SetBottomUp(bottomUp);
    for (int32_t y = 0; y < 2; ++y) {
        for (int32_t x = 0; x < 3; ++x) {
            uint8_t* p = b.GetScreenRow(y) + 4 * x;
            // Blue carries the label: the pixel at x = 2, y = 1 gets 12, so the tens digit is the
            // row and the units digit the column.
            p[0] = uint8_t(10 * y + x);
            p[1] = p[2] = 0;
            p[3] = 255;
        }
    }
    return b;
}

// Collects the blue labels in visiting order. The loop ends when the iterator leaves its last
// pixel, so a missing or repeated pixel changes the length of the result.
std::vector<int> Visit(const LImageBuffer& b, LImageScanOrder order)
{
    std::vector<int> labels;
    for (LImageConstIterator it(b, order); it.IsOnPixel(); ++it)
        labels.push_back(it.Read().blue);
    return labels;
}

struct OrderCase {
    LImageScanOrder order;
    std::vector<int> labels;
};

class ScanOrder : public testing::TestWithParam<OrderCase> {};

// One expected list serves both orientations, since a scan order is defined by the screen and not
// by memory addresses.
TEST_P(ScanOrder, VisitsPixelsInTheOrderSeenOnScreenForBothOrientations)
{
    for (bool bottomUp : {false, true})
        EXPECT_EQ(Visit(LabelledBuffer(bottomUp), GetParam().order), GetParam().labels) << "bottom-up " << bottomUp;
}

// The order's name gives the outer loop first. Columns right to left, top down, start at x = 2 and
// read rows 0 and 1, giving 2 and 12, before moving to x = 1 for 1 and 11.
INSTANTIATE_TEST_SUITE_P(AllEight, ScanOrder,
                         testing::Values(OrderCase{kScanRowsTopDown, {0, 1, 2, 10, 11, 12}},
                                         OrderCase{kScanColumnsRightToLeftTopDown, {2, 12, 1, 11, 0, 10}},
                                         OrderCase{kScanRowsBottomUpRightToLeft, {12, 11, 10, 2, 1, 0}},
                                         OrderCase{kScanColumnsLeftToRightBottomUp, {10, 0, 11, 1, 12, 2}},
                                         OrderCase{kScanColumnsLeftToRightTopDown, {0, 10, 1, 11, 2, 12}},
                                         OrderCase{kScanRowsBottomUp, {10, 11, 12, 0, 1, 2}},
                                         OrderCase{kScanColumnsRightToLeftBottomUp, {12, 2, 11, 1, 10, 0}},
                                         OrderCase{kScanRowsTopDownRightToLeft, {2, 1, 0, 12, 11, 10}}),
                         [](const testing::TestParamInfo<OrderCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so the order's number is used.
                             return "Order" + std::to_string(int(info.param.order));
                         });

TEST(ImageIterator, RectangleStartsAtItsTopLeftPixelOnScreen)
{
    for (bool bottomUp : {false, true}) {
        const LImageBuffer b = LabelledBuffer(bottomUp);
        std::vector<int> labels;
        // The arguments are x, y, width and height: columns 1 and 2 of both rows, so labels 1, 2,
        // 11 and 12.
        for (LImageConstIterator it(b, 1, 0, 2, 2, kScanRowsTopDown); it.IsOnPixel(); ++it)
            labels.push_back(it.Read().blue);
        EXPECT_EQ(labels, (std::vector<int>{1, 2, 11, 12}));
        labels.clear();
        for (LImageConstIterator it(b, 0, 1, 2, 1, kScanColumnsLeftToRightTopDown); it.IsOnPixel(); ++it)
            labels.push_back(it.Read().blue);
        EXPECT_EQ(labels, (std::vector<int>{10, 11}));
    }
}

TEST(ImageIterator, BottomUpBuffersAreWalkedFromTheLastMemoryRow)
{
    const LImageBuffer b = LabelledBuffer(true);
    // With two rows, the last memory row begins one stride after the start of the plane, and it
    // holds screen row 0.
    const uint8_t* lastRow = b.GetPlaneData(0) + b.GetStride();
    EXPECT_EQ(LImageConstIterator(b, kScanRowsTopDown).CurrentPixel(), lastRow);

    // Order 5 over a bottom-up buffer is plain address order.
    const uint8_t* previous = nullptr;
    for (LImageConstIterator it(b, kScanRowsBottomUp); it.IsOnPixel(); ++it) {
        // Three 4-byte pixels fill the 12-byte stride without padding, so the step of 4 also holds
        // from one row to the next.
        EXPECT_TRUE(previous == nullptr || it.CurrentPixel() == previous + 4);
        previous = it.CurrentPixel();
    }
}

TEST(ImageIterator, WritesLandWhereReadsOfTheSameOrderFindThem)
{
    for (bool bottomUp : {false, true}) {
        for (int order = 0; order < 8; ++order) {
            LImageBuffer b = LabelledBuffer(bottomUp);
            // The six values 100 to 105 differ from the labels 0 to 12, so a pixel that was not
            // written shows up in the read pass.
            uint8_t n = 100;
            for (LImageIterator it(b, LImageScanOrder(order)); it.IsOnPixel(); ++it)
                it.Write(LPixelColour{n++, 0, 0, 255});
            n = 100;
            for (LImageConstIterator it(b, LImageScanOrder(order)); it.IsOnPixel(); ++it)
                EXPECT_EQ(it.Read().blue, n++) << order;
        }
    }
}

TEST(ImageIterator, NeverStandsOnAPixelOfABadBufferOrRectangle)
{
    const LImageBuffer b = LabelledBuffer(false);
    const LImageBuffer empty;
    struct Rect {
        int32_t x, y, w, h;
    };
    // Each rectangle breaks one rule: a negative origin, an empty side, or an edge past the 3 x 2
    // image. In the last, x + width wraps to -2 in 32 bits, which a plain comparison with the
    // image width would accept.
    const Rect bad[] = {{2, 0, 2, 1}, {-1, 0, 1, 1}, {0, -1, 1, 1}, {0, 0, 0, 1}, {0, 0, 1, 0}, {0, 1, 1, 2},
                        {0x7FFFFFFF, 0, 0x7FFFFFFF, 1}};
    for (const Rect& r : bad) {
        LImageConstIterator it(b, r.x, r.y, r.w, r.h, kScanRowsTopDown);
        EXPECT_FALSE(it.IsOnPixel()) << r.x << "," << r.y << " " << r.w << "x" << r.h;
        EXPECT_EQ(it.Read().ToARGB(), kInvalidPixelARGB);
        LPixelColour colours[4];
        // There is room for four colours, so the count of 0 comes from the iterator's position and
        // not from the array size.
        EXPECT_EQ(it.Get(colours, 4), 0);
    }
    LImageConstIterator it(empty, kScanRowsTopDown);
    EXPECT_FALSE(it.IsOnPixel());
    EXPECT_EQ(it.Read().ToARGB(), kInvalidPixelARGB);
    // The orders are numbered 0 to 7, so 8 is the first value outside them.
    EXPECT_FALSE(LImageConstIterator(b, LImageScanOrder(8)).IsOnPixel());
}

TEST(ImageIterator, PastItsLastPixelItReadsMagentaAndWritesNothing)
{
    // Past the end of the top row of a rectangle the offset is the first
    // pixel of the next row, which belongs to nobody's rectangle.
    LImageBuffer b;
    b.Create(kPixelFormatI8, 4, 2);
    // Four one-byte pixels need no padding, so two rows are exactly 8 bytes.
    std::memset(b.GetPlaneData(0), 0, 8);
    LImageIterator it(b, 0, 0, 2, 1, kScanRowsTopDown);
    ++it;
    ++it;
    EXPECT_FALSE(it.IsOnPixel());
    EXPECT_EQ(it.Read().ToARGB(), kInvalidPixelARGB);
    it.Write(LPixelColour{9, 9, 9, 9});
    EXPECT_EQ(b.GetScreenRow(1)[0], 0);
    ++it; // stays at the end
    // The index stops at the pixel count, 2 x 1, however often the iterator is advanced.
    EXPECT_EQ(it.GetIndex(), 2);
}

TEST(ImageIterator, GetReadsUpToNPixels)
{
    const LImageBuffer b = LabelledBuffer(false);
    LImageConstIterator it(b, kScanRowsTopDown);
    LPixelColour colours[8];
    EXPECT_EQ(it.Get(colours, 0), 0);
    EXPECT_EQ(it.Get(colours, -3), 0);
    // Get moves the iterator on by the number of pixels it returns. The first call takes labels 0,
    // 1, 2 and 10; the next asks for eight but finds only 11 and 12.
    EXPECT_EQ(it.Get(colours, 4), 4);
    EXPECT_EQ(colours[3].blue, 10);
    EXPECT_EQ(it.Get(colours, 8), 2);
    EXPECT_EQ(colours[1].blue, 12);
    EXPECT_EQ(it.Get(colours, 8), 0);
}

TEST(ImageIterator, FormatsWithoutAReaderReadOpaqueMagenta)
{
    for (pixelformat_t code : {kPixelFormatYUYV422, kPixelFormatYUV420P, kPixelFormat4Bit}) {
        LImageBuffer b;
        b.Create(code, 2, 2);
        LImageIterator it(b, kScanRowsTopDown);
        // The position is valid even though the format has no reader, so IsOnPixel does not tell
        // whether Read gives real pixel data. HasWriter has to be asked separately before writing.
        ASSERT_TRUE(it.IsOnPixel()) << code;
        EXPECT_FALSE(it.HasWriter());
        EXPECT_EQ(it.Read().ToARGB(), 0xFFFF00FFu);
    }
}

// Pixel conversion

uint32_t ReadWord(pixelformat_t code, uint16_t word)
{
    LImageBuffer b;
    b.Create(code, 1, 1);
    // The 16-bit word is stored low byte first, whatever the byte order of the machine.
    b.GetPlaneData(0)[0] = uint8_t(word);
    b.GetPlaneData(0)[1] = uint8_t(word >> 8);
    return LImageConstIterator(b, kScanRowsTopDown).Read().ToARGB();
}

struct ReadCase {
    pixelformat_t code;
    uint16_t word;
    uint32_t argb;
};

class PixelRead : public testing::TestWithParam<ReadCase> {};

TEST_P(PixelRead, ExpandsSixteenBitFields)
{
    EXPECT_EQ(ReadWord(GetParam().code, GetParam().word), GetParam().argb)
        << std::hex << GetParam().code << " " << GetParam().word;
}

// A field is scaled to 0..255 and rounded: 5-bit 3 gives 3 x 255 / 31 = 24.7, so 25. In the A1
// format the top bit is alpha, so 0x7FFF reads as transparent white; in the X1 format the pixel is
// opaque whether that bit is set or not.
INSTANTIATE_TEST_SUITE_P(
    Words, PixelRead,
    testing::Values(ReadCase{kPixelFormatB5G6R5, 0xFFFF, 0xFFFFFFFF}, ReadCase{kPixelFormatB5G6R5, 0x0000, 0xFF000000},
                    ReadCase{kPixelFormatB5G6R5, 3, 0xFF000019},           // 5-bit 3 -> 25
                    ReadCase{kPixelFormatB5G6R5, 7, 0xFF00003A},           // 7 -> 58
                    ReadCase{kPixelFormatB5G6R5, 24, 0xFF0000C5},          // 24 -> 197
                    ReadCase{kPixelFormatB5G6R5, 28, 0xFF0000E6},          // 28 -> 230
                    ReadCase{kPixelFormatB5G6R5, 3 << 11, 0xFF190000},     // red field alone
                    ReadCase{kPixelFormatB5G6R5, 11 << 5, 0xFF002D00},     // 6-bit 11 -> 45
                    ReadCase{kPixelFormatB5G5R5A1, 0x8000, 0xFF000000}, ReadCase{kPixelFormatB5G5R5A1, 0x7FFF, 0x00FFFFFF},
                    ReadCase{kPixelFormatB5G5R5A1, 7 << 5, 0x00003A00},
                    ReadCase{kPixelFormatB5G5R5X1, 0x7FFF, 0xFFFFFFFF}, ReadCase{kPixelFormatB5G5R5X1, 0x8000, 0xFF000000},
                    ReadCase{kPixelFormatB5G5R5X1, 24 << 10, 0xFFC50000}));

TEST(PixelRead, FieldExpansionMatchesTheDivisionFreeForm)
{
    // Repeating the high bits equals the rounded v x 255 / 31 except for four inputs: 3 gives 24
    // and needs 25, 7 gives 57 and needs 58, 24 gives 198 and needs 197, 28 gives 231 and needs
    // 230.
    auto fiveBits = [](uint32_t v) {
        uint32_t r = (v << 3) | (v >> 2);
        if (r == 24 || r == 57)
            return r + 1;
        if (r == 198 || r == 231)
            return r - 1;
        return r;
    };
    // For 6 bits the repeated form is one too low for inputs 11 to 15 and one too high for 48 to
    // 52. Input 12 gives 48, while 12 x 255 / 63 = 48.6 rounds to 49.
    auto sixBits = [](uint32_t v) {
        uint32_t r = (v << 2) | (v >> 4);
        if (r >= 44 && r <= 60)
            return r + 1;
        if (r >= 195 && r <= 211)
            return r - 1;
        return r;
    };
    for (uint32_t v = 0; v < 32; ++v) {
        EXPECT_EQ(ReadWord(kPixelFormatB5G6R5, uint16_t(v)) & 0xFF, fiveBits(v)) << v;
        EXPECT_EQ((ReadWord(kPixelFormatB5G5R5X1, uint16_t(v << 10)) >> 16) & 0xFF, fiveBits(v)) << v;
    }
    for (uint32_t v = 0; v < 64; ++v)
        EXPECT_EQ((ReadWord(kPixelFormatB5G6R5, uint16_t(v << 5)) >> 8) & 0xFF, sixBits(v)) << v;
}

TEST(PixelRead, ByteFormats)
{
    const uint8_t bytes[4] = {0x11, 0x22, 0x33, 0x44};
    struct Case {
        pixelformat_t code;
        uint32_t argb;
    };
    // Formats without alpha differ here: B8G8R8 reads as opaque, while I8 puts its byte in blue
    // and leaves alpha at 0.
    const Case cases[] = {{kPixelFormatB8G8R8A8, 0x44332211}, {kPixelFormatB8G8R8, 0xFF332211},
                          {kPixelFormatR8G8B8A8, 0x44112233}, {kPixelFormatI8, 0x00000011}};
    for (const Case& c : cases) {
        LImageBuffer b;
        b.Create(c.code, 1, 1);
        // Four bytes fit for each of these codes, since a row of one pixel is padded to at least 4
        // bytes.
        std::memcpy(b.GetPlaneData(0), bytes, 4);
        EXPECT_EQ(LImageConstIterator(b, kScanRowsTopDown).Read().ToARGB(), c.argb) << c.code;
    }
}

std::vector<uint8_t> WriteColour(pixelformat_t code, uint32_t argb)
{
    LImageBuffer b;
    b.Create(code, 1, 1);
    // The filler shows whether a pixel was written at all; a format without a writer returns it
    // unchanged.
    std::memset(b.GetPlaneData(0), 0xEE, b.GetStride());
    LImageIterator(b, kScanRowsTopDown).Write(LPixelColour::FromARGB(argb));
    // Only the pixel's own bytes are returned, not the row padding.
    return std::vector<uint8_t>(b.GetPlaneData(0), b.GetPlaneData(0) + LPixelFormatBytesPerStep(code));
}

TEST(PixelWrite, StoresEachFormatsLayout)
{
    using Bytes = std::vector<uint8_t>;
    EXPECT_EQ(WriteColour(kPixelFormatB8G8R8A8, 0x80112233), (Bytes{0x33, 0x22, 0x11, 0x80}));
    EXPECT_EQ(WriteColour(kPixelFormatB8G8R8, 0x80112233), (Bytes{0x33, 0x22, 0x11}));
    EXPECT_EQ(WriteColour(kPixelFormatR8G8B8A8, 0x80112233), (Bytes{0x11, 0x22, 0x33, 0x80}));
    EXPECT_EQ(WriteColour(kPixelFormatI8, 0x80112233), (Bytes{0x33}));
    // Red 0xFF -> 31 << 11, green 0x84 -> 33 << 5, blue 0x17 -> 2.
    EXPECT_EQ(WriteColour(kPixelFormatB5G6R5, 0x00FF8417), (Bytes{0x22, 0xFC}));
    // 5-5-5: red 0x08 -> 1 << 10, green 0x10 -> 2 << 5, blue 0xFF -> 31.
    EXPECT_EQ(WriteColour(kPixelFormatB5G5R5A1, 0x7F0810FF), (Bytes{0x5F, 0x04}));
    // Alpha is cut to one bit: 0x7F above leaves the top bit clear and 0x80 sets it. The same
    // colour bits, 0x045F, become 0x845F.
    EXPECT_EQ(WriteColour(kPixelFormatB5G5R5A1, 0x800810FF), (Bytes{0x5F, 0x84}));
    EXPECT_EQ(WriteColour(kPixelFormatB5G5R5X1, 0x800810FF), (Bytes{0x5F, 0x84}));
    EXPECT_EQ(WriteColour(kPixelFormatYUYV422, 0x80112233), (Bytes{0xEE})); // no writer
}

} // namespace
