// Bilinear scaling of packed images: the one-dimensional results along rows
// and columns, the format rules of blended pixels, refusals, and whole
// images against the separable line rule.
#include "LImgProScaleBi.h"
#include "LScaleBiHelper.h"
#include "PixelTestImages.h"

#include <gtest/gtest.h>

#include <vector>

using namespace pixeltest;

namespace {

// ProcessImage refuses a scaler whose pDivTable is unset, so the tests that scale successfully all
// start from this one.
LImgProScaleBi Scaler()
{
    LImgProScaleBi scaler;
    scaler.pDivTable = LScaleBiHelperGetDivTable();
    return scaler;
}

LProcessResult Scale(LImageBuffer& dst, const LImageBuffer& src)
{
    LProcessInterfaceVoid job;
    return Scaler().ProcessImageAnyFormat(job, dst, src);
}

// A grey B8G8R8 image `along` pixels long and 2 across, in a row (rows) or a
// column (columns), every channel of a pixel equal.
LImageBuffer GreyLine(const std::vector<int>& values, bool columns)
{
    const int n = int(values.size());
    // Sizes of one are refused, and 2 to 2 is a plain copy, so only the tested axis changes
    // values.
    LImageBuffer image = MakeImage(kPixelFormatB8G8R8, columns ? 2 : n, columns ? n : 2);
    for (int i = 0; i < n; ++i)
        for (int across = 0; across < 2; ++across) {
            uint8_t* p = columns ? Pixel(image, across, i) : Pixel(image, i, across);
            p[0] = p[1] = p[2] = uint8_t(values[i]);
        }
    return image;
}

std::vector<int> ReadGreyLine(LImageBuffer& image, bool columns)
{
    const int n = columns ? image.GetHeight() : image.GetWidth();
    std::vector<int> values;
    for (int i = 0; i < n; ++i) {
        const uint8_t* p = columns ? Pixel(image, 1, i) : Pixel(image, i, 1);
        EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]);
        values.push_back(p[0]);
    }
    return values;
}

struct LineCase {
    std::vector<int> source;
    int size;
    std::vector<int> expected;
};

// The expected values hold for rows. In the first case index 1 is 255 * 127 >> 8 = 126, index 2 is
// already the second source pixel, and that pixel repeats to the end.
const LineCase kLineCases[] = {
    {{0, 255}, 5, {0, 126, 255, 255, 255}},
    {{10, 20, 30, 40}, 8, {10, 14, 20, 24, 30, 34, 40, 40}},
    {{0, 255}, 3, {0, 255, 255}},
    {{0, 100, 200}, 5, {0, 100, 149, 200, 200}},
    {{0, 10, 20, 30, 40, 50, 60, 70}, 4, {0, 14, 34, 64}},
    {{0, 10, 20, 30, 40, 50, 60, 70}, 3, {0, 14, 64}},
    {{0, 30, 60, 90, 120, 150, 180, 210, 240}, 5, {0, 30, 74, 134, 194}},
    {{0, 10, 20, 30, 40, 50, 60, 70, 80, 90}, 4, {0, 14, 43, 84}},
    {{5, 6, 7}, 3, {5, 6, 7}},
};

// The line rule as a plain reference, one channel.
std::vector<int> LineRule(const std::vector<int>& src, int size)
{
    const int ld = size - 1, ls = int(src.size()) - 1;
    const uint8_t* t = LScaleBiHelperGetDivTable();
    // Weights count in 256ths but stop at 255, where 0 to 255 gives only 254. Pixels that must
    // stay exact are therefore copied, not blended.
    auto blend = [](int p, int q, int w) { return (p * 256 + (q - p) * w) >> 8; };
    // Pixel bytes run from 0 to 255, so a slot the rule left unfilled keeps -1 and cannot match.
    std::vector<int> dst(size, -1);
    dst[0] = src[0];
    if (ld < ls) {
        // Shrinking steps through the source. While e is negative a source pixel is skipped and
        // counted in n, otherwise one output is written. For 8 to 3, e starts at 2 * 2 - 7 = -3.
        int e = 2 * ld - ls, n = 0, d = 0, s = 0;
        for (int i = 0; i < ls; ++i) {
            ++s;
            if (e < 0) {
                ++n;
                e += 2 * ld;
            } else {
                // The more pixels were skipped, the less the current one weighs: n = 1 uses 127, n
                // = 3 uses 63. With none skipped it is copied.
                dst[++d] = n ? blend(src[s - 1], src[s], t[n + 1]) : src[s];
                n = 0;
                e += 2 * (ld - ls);
            }
        }
        // Source pixels skipped after the last output can still replace it. In 8 to 3, index 2
        // first gets 52 from 50 and 60, then 64 from 60 and 70 at weight 127.
        if (e < 0)
            dst[d] = n ? blend(src[s - 1], src[s], t[n + 1]) : src[s];
    } else {
        // Growing steps through the destination. Here a is the index of the last copied source
        // pixel and n counts the slots left open after it. With equal sizes e stays at ls, so
        // every pixel is copied.
        int e = 2 * ls - ld, n = 0, a = 0, s = 0;
        for (int i = 0; i < ld; ++i) {
            if (e < 0) {
                ++n;
                e += 2 * ls;
            } else {
                ++s;
                dst[a + n + 1] = src[s];
                // The open slots have to wait until the pixel to their right is known. Their
                // weights rise in equal steps: n = 2 gives 85 and 170.
                for (int k = 1; k <= n; ++k)
                    dst[a + k] = blend(src[s - 1], src[s], k * t[n + 1]);
                a += n + 1;
                n = 0;
                e += 2 * (ls - ld);
            }
        }
        // No source pixel follows, so the open slots repeat the last one, as indices 3 and 4 do in
        // 2 to 5.
        for (int k = 1; k <= n; ++k)
            dst[a + k] = src[s];
    }
    return dst;
}

// Columns follow the line rule, except that a shrunk image's bottom row is
// always the last source row (the bottom row is a scratch line written last).
std::vector<int> ColumnRule(const std::vector<int>& src, int size)
{
    std::vector<int> dst = LineRule(src, size);
    if (size < int(src.size()))
        dst.back() = src.back();
    return dst;
}

} // namespace

TEST(LImgProScaleBi, DivisionTableHoldsWholeQuotientsOf255)
{
    const uint8_t* t = LScaleBiHelperGetDivTable();
    const int expected[] = {0, 255, 127, 85, 63, 51, 42, 36, 31, 28, 25};
    for (int n = 0; n < 11; ++n)
        EXPECT_EQ(t[n], expected[n]) << n;
    EXPECT_EQ(t[128], 1);
    EXPECT_EQ(t[255], 1);
}

TEST(LImgProScaleBi, RowsAndColumnsFollowTheLineRule)
{
    for (bool columns : {false, true})
        for (const LineCase& c : kLineCases) {
            LImageBuffer src = GreyLine(c.source, columns);
            LImageBuffer dst = MakeImage(kPixelFormatB8G8R8, columns ? 2 : c.size, columns ? c.size : 2);
            ASSERT_EQ(Scale(dst, src), kProcessDone);
            // Rows and columns part ways when shrinking: 8 to 3 ends in 64 along a row, but in 70
            // down a column.
            const std::vector<int> expected = columns ? ColumnRule(c.source, c.size) : c.expected;
            EXPECT_EQ(ReadGreyLine(dst, columns), expected)
                << (columns ? "column " : "row ") << c.source.size() << " -> " << c.size;
            // Ties the reference to the literal values, because the whole-image test relies on the
            // reference alone.
            EXPECT_EQ(LineRule(c.source, c.size), c.expected);
        }
}

TEST(LImgProScaleBi, WholeImagesAreTheLineRuleOnRowsThenColumns)
{
    // Source width and height, then destination width and height: both shrinking, both growing,
    // equal, and one axis each way.
    const int sizes[][4] = {{7, 5, 3, 2}, {3, 2, 11, 9}, {9, 9, 9, 9}, {13, 4, 5, 17}, {4, 13, 17, 2}, {2, 2, 30, 3}};
    for (const auto& s : sizes) {
        LImageBuffer src = MakeImage(kPixelFormatB8G8R8A8, s[0], s[1], false, 4);
        FillRandom(src, uint32_t(s[0] * 31 + s[1]));
        LImageBuffer dst = MakeImage(kPixelFormatB8G8R8A8, s[2], s[3], true, 8);
        ASSERT_EQ(Scale(dst, src), kProcessDone);
        for (int c = 0; c < 4; ++c) {
            // Each blend drops its fraction, so the order counts: rows become whole numbers before
            // the columns are blended from them.
            std::vector<std::vector<int>> rows;
            for (int y = 0; y < s[1]; ++y) {
                std::vector<int> row;
                for (int x = 0; x < s[0]; ++x)
                    row.push_back(Pixel(src, x, y)[c]);
                rows.push_back(LineRule(row, s[2]));
            }
            for (int x = 0; x < s[2]; ++x) {
                std::vector<int> column;
                for (int y = 0; y < s[1]; ++y)
                    column.push_back(rows[y][x]);
                const std::vector<int> expected = ColumnRule(column, s[3]);
                for (int y = 0; y < s[3]; ++y)
                    ASSERT_EQ(Pixel(dst, x, y)[c], expected[y])
                        << s[0] << "x" << s[1] << " -> " << s[2] << "x" << s[3] << " at " << x << "," << y;
            }
        }
    }
}

TEST(LImgProScaleBi, EqualSizesCopyUprightBetweenOrientations)
{
    for (pixelformat_t code : {kPixelFormatB8G8R8A8, kPixelFormatB8G8R8, kPixelFormatB5G6R5, kPixelFormatB5G5R5A1,
                               kPixelFormatB5G5R5X1}) {
        LImageBuffer src = MakeImage(code, 5, 4, false, 2);
        FillRandom(src, 7);
        LImageBuffer dst = MakeImage(code, 5, 4, true);
        ASSERT_EQ(Scale(dst, src), kProcessDone) << code;
        // PixelBytes reads from the top row down and leaves out padding, so a flipped picture
        // would not compare equal. The random fill also makes bit 15 of B5G5R5X1 vary, and it must
        // survive the copy.
        EXPECT_EQ(PixelBytes(dst), PixelBytes(src)) << code;
    }
}

TEST(LImgProScaleBi, RefusesSizesOfOneAndUnusableBuffersWithoutWriting)
{
    struct Case {
        int srcW, srcH, dstW, dstH;
    };
    const Case cases[] = {{1, 4, 3, 3}, {4, 1, 3, 3}, {4, 4, 1, 3}, {4, 4, 3, 1}};
    for (const Case& c : cases) {
        LImageBuffer src = MakeImage(kPixelFormatB8G8R8, c.srcW, c.srcH, false, 0, 0x11);
        LImageBuffer dst = MakeImage(kPixelFormatB8G8R8, c.dstW, c.dstH, false, 0, 0xEE);
        const std::vector<uint8_t> before = Bytes(dst);
        EXPECT_EQ(Scale(dst, src), kProcessFailed);
        EXPECT_EQ(Bytes(dst), before);
    }
    LImageBuffer src = MakeImage(kPixelFormatB8G8R8, 4, 4);
    LImageBuffer empty;
    LProcessInterfaceVoid job;
    EXPECT_EQ(Scale(empty, src), kProcessFailed);
    // A buffer whose stride is too short for its pixel type.
    LImageBuffer narrow = MakeImage(kPixelFormatB8G8R8, 4, 4);
    // Four B8G8R8A8 pixels need 16 bytes a row, while these rows were laid out for 4 * 3 = 12.
    EXPECT_EQ(Scaler().ProcessImage<LPFB8G8R8A8>(job, narrow, src), kProcessFailed);
    // Different codes, and a scaler without its table.
    LImageBuffer other = MakeImage(kPixelFormatB5G6R5, 4, 4);
    EXPECT_EQ(Scale(other, src), kProcessFailed);
    LImgProScaleBi bare;
    LImageBuffer dst = MakeImage(kPixelFormatB8G8R8, 3, 3);
    EXPECT_EQ(bare.ProcessImage<LPFB8G8R8>(job, dst, src), kProcessFailed);
}

TEST(LImgProScaleBi, BlendedAlphaBitFollowsBit7OfTheBlendedAlpha)
{
    // Growing 2 pixels to 4 blends index 1 with weight 127; 2 to 5 blends
    // indices 1 and 2 with 85 and 170.
    struct Case {
        uint16_t p, q;
        int size, index;
        uint16_t alpha;
    };
    // With a set bit widened to 255, weight 127 keeps 255 * 129 >> 8 = 128 of p, which has bit 7
    // set, but takes only 255 * 127 >> 8 = 126 of q, which has not.
    const Case cases[] = {
        {0x8000, 0x0000, 4, 1, 0x8000}, // weight 127
        {0x0000, 0x8000, 4, 1, 0x0000},
        {0x8000, 0x0000, 5, 2, 0x0000}, // weight 170
        {0x0000, 0x8000, 5, 2, 0x8000},
    };
    LImgProScaleBi scaler = Scaler();
    for (const Case& c : cases) {
        const uint16_t src[2] = {c.p, c.q};
        uint16_t dst[5] = {};
        scaler.DrawLine<LPFB5G5R5A1>(reinterpret_cast<uint8_t*>(dst), reinterpret_cast<const uint8_t*>(src),
                                     c.size - 1, 1);
        EXPECT_EQ(dst[c.index] & 0x8000, c.alpha) << c.p << " " << c.q << " " << c.size;
    }
}

TEST(LImgProScaleBi, BlendedX1PixelsAreMarkedAndCopiedOnesKeepTheirBit)
{
    const uint16_t src[2] = {0x001F, 0x7C00}; // bit 15 clear on both
    uint16_t dst[4] = {};
    Scaler().DrawLine<LPFB5G5R5X1>(reinterpret_cast<uint8_t*>(dst), reinterpret_cast<const uint8_t*>(src), 3, 1);
    EXPECT_EQ(dst[0], 0x001F);
    EXPECT_EQ(dst[1] & 0x8000, 0x8000);
    EXPECT_EQ(dst[2], 0x7C00);
    EXPECT_EQ(dst[3], 0x7C00);
}

TEST(LImgProScaleBi, SixteenBitChannelsBlendAtEightBits)
{
    // Red 31 to red 0 at weight 127: 255 -> 128 -> 16 in five bits.
    const uint16_t src[2] = {0xF800, 0x0000};
    uint16_t dst[4] = {};
    Scaler().DrawLine<LPFB5G6R5>(reinterpret_cast<uint8_t*>(dst), reinterpret_cast<const uint8_t*>(src), 3, 1);
    // Blending the five-bit values directly would give 31 * 129 >> 8 = 15, so 16 shows that the
    // channel was widened first.
    EXPECT_EQ(dst[1], 16 << 11);
}

TEST(LImgProScaleBi, ShrinkingIntoTwoRowsKeepsFirstAndLastSourceRows)
{
    LImageBuffer src = GreyLine({10, 20, 30, 40, 50, 60, 70}, true);
    LImageBuffer dst = MakeImage(kPixelFormatB8G8R8, 2, 2);
    ASSERT_EQ(Scale(dst, src), kProcessDone);
    // The line rule alone would end in 62, from 60 and 70 at weight 63. The column exception makes
    // it 70.
    EXPECT_EQ(ReadGreyLine(dst, true), (std::vector<int>{10, 70}));
}

TEST(LImgProScaleBi, RunsBeyondTheTableStayInsideBothBuffers)
{
    // 600 : 2 along each axis; runs of several hundred positions.
    LImageBuffer small = GreyLine({0, 255}, false);
    LImageBuffer wide = MakeImage(kPixelFormatB8G8R8, 600, 2);
    // The two source pixels end up 300 positions apart with 299 blended slots between them, so the
    // checks below ask for exact ends and a rising order, not for single values.
    ASSERT_EQ(Scale(wide, small), kProcessDone);
    std::vector<int> grown = ReadGreyLine(wide, false);
    EXPECT_EQ(grown.front(), 0);
    EXPECT_EQ(grown.back(), 255);
    for (size_t i = 1; i < grown.size(); ++i)
        EXPECT_LE(grown[i - 1], grown[i]);
    LImageBuffer back = MakeImage(kPixelFormatB8G8R8, 2, 2);
    ASSERT_EQ(Scale(back, wide), kProcessDone);
    EXPECT_EQ(ReadGreyLine(back, false), (std::vector<int>{0, 255}));
}
