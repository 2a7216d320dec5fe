// The YUV 4:2:0 scaler: one-dimensional results of its line kernel along
// rows and columns, the row blend, plane geometry, the two-plane pass, and
// the pairs of buffers it leaves alone.
#include "LImgProScaleBiYUV420P.h"
#include "LScaleBiHelper.h"
#include "PixelTestImages.h"

#include <gtest/gtest.h>

#include <vector>

using namespace pixeltest;

namespace {

// The line and plane methods called on an instance get one with its division table set.
// DrawLerpLineGrayscale is static and is called without one.
LImgProScaleBiYUV420P Scaler()
{
    LImgProScaleBiYUV420P scaler;
    scaler.pDivTable = LScaleBiHelperGetDivTable();
    return scaler;
}

// Along a column the rows between anchors are row blends (weight 127 the
// exact average, no shortcut for two rows) and a shrunk plane ends on the
// last source row, so columns have their own expectations.
struct LineCase {
    // One source run of bytes and its expected result for both directions; size is the output
    // length, in bytes along a row or in rows along a column.
    std::vector<uint8_t> source;
    int size;
    std::vector<uint8_t> row;
    std::vector<uint8_t> column;
};

// Source values land on anchor outputs, and the last one repeats to the end when growing. One
// output between two anchors is their average. Two are quarter points along a row (0, 50, 150,
// 200) but thirds down a column (0, 66, 132, 200). In the last case the column ends on the last
// source row, 1.
const LineCase kLineCases[] = {
    {{0, 255}, 5, {0, 127, 255, 255, 255}, {0, 127, 255, 255, 255}},
    {{0, 100, 200}, 5, {0, 100, 150, 200, 200}, {0, 100, 150, 200, 200}},
    {{10, 20, 30}, 9, {10, 15, 20, 22, 24, 27, 30, 30, 30}, {10, 15, 20, 22, 24, 27, 30, 30, 30}},
    {{0, 200}, 6, {0, 50, 150, 200, 200, 200}, {0, 66, 132, 200, 200, 200}},
    {{200, 0}, 6, {200, 150, 50, 0, 0, 0}, {200, 133, 67, 0, 0, 0}},
    {{0, 120, 240},
     13,
     {0, 30, 90, 120, 139, 159, 179, 198, 218, 240, 240, 240, 240},
     {0, 39, 79, 120, 139, 159, 179, 198, 218, 240, 240, 240, 240}},
    {{0, 10, 20, 30, 40, 50, 60, 70}, 4, {0, 14, 34, 64}, {0, 15, 35, 70}},
    {{0, 30, 60, 90, 120, 150, 180, 210, 240}, 5, {0, 30, 74, 134, 194}, {0, 30, 75, 135, 240}},
    {{7, 8, 9}, 3, {7, 8, 9}, {7, 8, 9}},
    {{0, 255}, 3, {0, 255, 255}, {0, 255, 255}},
    {{9}, 4, {9, 9, 9, 9}, {9, 9, 9, 9}},
    {{9, 5, 1}, 1, {3}, {1}},
};

} // namespace

TEST(LImgProScaleBiYUV420P, LineKernelResults)
{
    for (const LineCase& c : kLineCases) {
        std::vector<uint8_t> dst(size_t(c.size) + 1, 0xEE);
        // The kernel takes the last index of each row and not the length, hence the two
        // subtractions. A source of one byte passes 0.
        Scaler().DrawLineGrayscale(dst.data(), c.source.data(), c.size - 1, int(c.source.size()) - 1);
        EXPECT_EQ(std::vector<uint8_t>(dst.begin(), dst.end() - 1), c.row)
            << c.source.size() << " -> " << c.size;
        // The extra byte after the row must survive, which catches a kernel that writes one output
        // too many.
        EXPECT_EQ(dst.back(), 0xEE);
    }
}

TEST(LImgProScaleBiYUV420P, ColumnsOfAPlaneFollowTheLineKernel)
{
    for (const LineCase& c : kLineCases) {
        // One byte wide, padded rows: the vertical scheme over the column.
        const unsigned long srcStride = 3, dstStride = 2;
        std::vector<uint8_t> src(c.source.size() * srcStride, 0x55);
        for (size_t i = 0; i < c.source.size(); ++i)
            src[i * srcStride] = c.source[i];
        std::vector<uint8_t> dst(size_t(c.size) * dstStride, 0xEE);
        Scaler().ScaleBiGrayscale(dst.data(), 1, dstStride, c.size, src.data(), 1, srcStride, int(c.source.size()));
        std::vector<uint8_t> column;
        for (int i = 0; i < c.size; ++i) {
            column.push_back(dst[i * dstStride]);
            // The byte beside each output pixel is row padding and must keep its prefill.
            EXPECT_EQ(dst[i * dstStride + 1], 0xEE);
        }
        EXPECT_EQ(column, c.column) << c.source.size() << " -> " << c.size;
    }
}

TEST(LImgProScaleBiYUV420P, RowBlendAtHalfWeightIsTheExactAverage)
{
    const uint8_t a[3] = {0, 10, 255};
    const uint8_t b[3] = {255, 11, 0};
    uint8_t dst[3];
    // Weight 127 is a special case. As a plain weight over 256, 0 and 255 would give 255 * 127 /
    // 256 = 126; the average gives 127. An odd sum rounds down, so 10 and 11 give 10.
    LImgProScaleBiYUV420P::DrawLerpLineGrayscale(dst, a, b, 127, 3);
    EXPECT_EQ(dst[0], 127);
    EXPECT_EQ(dst[1], 10);
    EXPECT_EQ(dst[2], 127);
    LImgProScaleBiYUV420P::DrawLerpLineGrayscale(dst, a, b, 126, 3);
    // One step lower the ordinary formula applies: 255 * 126 / 256 = 125.5, cut to 125.
    EXPECT_EQ(dst[0], 125);
}

TEST(LImgProScaleBiYUV420P, ChromaPlanesScaleAtHalfTheSizeRoundedUp)
{
    // 5 x 3 has chroma planes of 3 x 2; 9 x 5 has 5 x 3.
    LImageBuffer src = MakeImage(kPixelFormatYUV420P, 5, 3, false, 3, 0x11);
    FillYUV(src, 50, 60, 70);
    // The last pixel of the 3 x 2 plane. Halving 5 x 3 downwards would give a 2 x 1 plane and lose
    // it.
    Chroma(src, 1, 2, 1) = 160;
    LImageBuffer dst = MakeImage(kPixelFormatYUV420P, 9, 5, false, 2, 0xEE);
    const std::vector<uint8_t> before = Bytes(dst);
    Scaler().ScaleBiYUVP(dst, src);
    EXPECT_EQ(Chroma(dst, 1, 4, 2), 160); // the corner pixel lands on the corner
    EXPECT_EQ(Chroma(dst, 1, 0, 0), 60);
    // The V plane has no marked corner, so 70 here shows that U was not scaled into it.
    EXPECT_EQ(Chroma(dst, 2, 4, 2), 70);
    EXPECT_EQ(Luma(dst, 8, 4), 50);
    // Scaling writes pixels only; the bytes between row ends and the next rows must be as they
    // were before the call.
    EXPECT_TRUE(PaddingEqual(dst.GetFormat(), Bytes(dst), before));
}

TEST(LImgProScaleBiYUV420P, TwoPlanePassEqualsTwoSinglePasses)
{
    // Besides growing and shrinking, the list has an unchanged size, a source of one row and a
    // destination of one row.
    const int sizes[][4] = {{7, 5, 13, 11}, {12, 9, 5, 4}, {3, 3, 3, 3}, {2, 1, 9, 7}, {16, 2, 16, 1}};
    for (const auto& s : sizes) {
        const unsigned long srcStride = s[0] + 3, dstStride = s[2] + 1;
        // U and V get different random bytes, so a pass that swapped or mixed the planes would not
        // match.
        std::vector<uint8_t> srcU(srcStride * s[1]), srcV(srcStride * s[1]);
        std::mt19937 random(uint32_t(s[0] * 7 + s[2]));
        for (auto& v : srcU)
            v = uint8_t(random());
        for (auto& v : srcV)
            v = uint8_t(random());
        // The four outputs start out identical, so the comparisons below also cover the padding
        // byte at the end of each row.
        std::vector<uint8_t> dualU(dstStride * s[3], 0xEE), dualV = dualU, singleU = dualU, singleV = dualU;
        LImgProScaleBiYUV420P scaler = Scaler();
        scaler.ScaleBiGrayscaleDual(dualU.data(), dualV.data(), s[2], dstStride, s[3], srcU.data(), srcV.data(), s[0],
                                    srcStride, s[1]);
        scaler.ScaleBiGrayscale(singleU.data(), s[2], dstStride, s[3], srcU.data(), s[0], srcStride, s[1]);
        scaler.ScaleBiGrayscale(singleV.data(), s[2], dstStride, s[3], srcV.data(), s[0], srcStride, s[1]);
        EXPECT_EQ(dualU, singleU) << s[0] << "x" << s[1] << " -> " << s[2] << "x" << s[3];
        EXPECT_EQ(dualV, singleV);
    }
}

TEST(LImgProScaleBiYUV420P, DifferentCodesOrOrientationsAreLeftAlone)
{
    struct Case {
        pixelformat_t srcCode, dstCode;
        bool srcBottomUp, dstBottomUp;
    };
    // Different codes with the same layout, then the same code with opposite row orders, then a
    // matching pair that is not planar. Each alone is enough for the scaler to leave the
    // destination as it was.
    const Case cases[] = {
        {kPixelFormatYUV420P, kPixelFormatYUVJ420P, false, false},
        {kPixelFormatYUV420P, kPixelFormatYUV420P, false, true},
        {kPixelFormatB8G8R8A8, kPixelFormatB8G8R8A8, false, false},
    };
    for (const Case& c : cases) {
        LImageBuffer src = MakeImage(c.srcCode, 6, 4, c.srcBottomUp, 0, 0x11);
        LImageBuffer dst = MakeImage(c.dstCode, 9, 5, c.dstBottomUp, 0, 0xEE);
        const std::vector<uint8_t> before = Bytes(dst);
        Scaler().ScaleBiYUVP(dst, src);
        EXPECT_EQ(Bytes(dst), before);
    }
    LImageBuffer src = MakeImage(kPixelFormatYUV420P, 6, 4);
    LImageBuffer empty;
    // There is nothing to compare: the call only has to return without touching memory.
    Scaler().ScaleBiYUVP(empty, src);
}

TEST(LImgProScaleBiYUV420P, BottomUpPairsStayUpright)
{
    LImageBuffer src = MakeImage(kPixelFormatYUVJ420P, 4, 4, true);
    FillYUV(src, 0, 128, 128);
    Luma(src, 0, 0) = 200; // top-left as seen
    // Both buffers are bottom-up, which the scaler accepts because the orientations agree. If the
    // picture were flipped, the bright corner would appear at the bottom left.
    LImageBuffer dst = MakeImage(kPixelFormatYUVJ420P, 8, 8, true);
    Scaler().ScaleBiYUVP(dst, src);
    EXPECT_EQ(Luma(dst, 0, 0), 200);
    EXPECT_EQ(Luma(dst, 7, 7), 0);
}

TEST(LImgProScaleBiYUV420P, VectorRowBlendsGiveTheScalarBytes)
{
    const int sizes[][4] = {{64, 48, 37, 29}, {33, 17, 100, 61}, {48, 30, 48, 91}};
    for (const auto& s : sizes) {
        LImageBuffer src = MakeImage(kPixelFormatYUV420P, s[0], s[1], false, 5);
        FillRandom(src, uint32_t(s[0] + s[3]));
        LImageBuffer scalar = MakeImage(kPixelFormatYUV420P, s[2], s[3]);
        LImageBuffer vector = MakeImage(kPixelFormatYUV420P, s[2], s[3]);
        // The same source is scaled at both levels. The source rows are padded and the sizes are
        // mostly not multiples of 16, so row ends are covered as well.
        AtLevel(LPixelConvertLevel::Scalar, [&] { Scaler().ScaleBiYUVP(scalar, src); });
        AtLevel(LPixelConvertSIMD::Supported(), [&] { Scaler().ScaleBiYUVP(vector, src); });
        EXPECT_EQ(Bytes(vector), Bytes(scalar)) << s[0] << "x" << s[1] << " -> " << s[2] << "x" << s[3];
    }
    // Every weight on every byte pair of interest.
    std::vector<uint8_t> a(32), b(32), one(32), other(32);
    for (int w = 0; w < 256; ++w)
        for (int base = 0; base < 256; base += 32) {
            for (int i = 0; i < 32; ++i) {
                a[i] = uint8_t(base + i);
                // While a climbs by 1, b falls by 7 and wraps modulo 256 in the cast, so the
                // differences between the rows vary in size and sign. At base 0, a runs from 0 to
                // 31 and b from 255 down to 38.
                b[i] = uint8_t(255 - base - i * 7);
            }
            AtLevel(LPixelConvertLevel::Scalar,
                    [&] { LImgProScaleBiYUV420P::DrawLerpLineGrayscale(one.data(), a.data(), b.data(), uint8_t(w), 32); });
            AtLevel(LPixelConvertSIMD::Supported(), [&] {
                LImgProScaleBiYUV420P::DrawLerpLineGrayscale(other.data(), a.data(), b.data(), uint8_t(w), 32);
            });
            ASSERT_EQ(one, other) << w;
        }
}

// The planned row kernels (branch-free, byte shuffles at the SSSE3 level,
// two blocks a step at the AVX2 level) against the line rules at the scalar level, on odd widths, rows
// that start at odd addresses, strides that are not multiples of 16, and
// ratios whose source spans overflow the shuffle window.
TEST(LImgProScaleBiYUV420P, PlannedPlanesGiveTheScalarBytesOnOddSizesAndMisalignedRows)
{
    // Most ratios appear in both directions, with widths just below, at and above multiples of 16,
    // and pairs on both sides of 4096.
    const int widths[][2] = {{1920, 1280}, {640, 1920}, {31, 17}, {17, 31}, {97, 15}, {15, 97}, {40, 41},
                             {41, 40},     {19, 37},    {37, 19}, {16, 16}, {16, 8},  {7, 8},   {8, 7},
                             {255, 64},    {33, 100},   {4097, 4100}, {4100, 4096}, {4096, 4097}};
    const LPixelConvertLevel levels[] = {LPixelConvertLevel::SSE2, LPixelConvertLevel::SSSE3, LPixelConvertLevel::AVX2};
    std::mt19937 random(99);
    for (const auto& w : widths) {
        const int srcWidth = w[0], dstWidth = w[1];
        const int srcHeight = 5, dstHeight = 7;
        const unsigned long srcStride = srcWidth + 3, dstStride = dstWidth + 5; // odd row starts
        // The additional first byte makes room for starting the plane at data() + 1, which shifts
        // the rows off an even address.
        std::vector<uint8_t> src(1 + srcStride * srcHeight);
        for (auto& v : src)
            v = uint8_t(random());
        // The scalar result is the reference. Byte 0 and the row padding stay 0xEE in it, so the
        // comparisons also catch a vector store that begins too early or runs past a row's end.
        std::vector<uint8_t> expected(1 + dstStride * dstHeight, 0xEE);
        AtLevel(LPixelConvertLevel::Scalar, [&] {
            Scaler().ScaleBiGrayscale(expected.data() + 1, dstWidth, dstStride, dstHeight, src.data() + 1, srcWidth,
                                      srcStride, srcHeight);
        });
        for (LPixelConvertLevel level : levels) {
            std::vector<uint8_t> single(expected.size(), 0xEE), dualU = single, dualV = single;
            AtLevel(level, [&] {
                Scaler().ScaleBiGrayscale(single.data() + 1, dstWidth, dstStride, dstHeight, src.data() + 1, srcWidth,
                                          srcStride, srcHeight);
                // Both planes read the same source, so each output must equal the single-plane
                // reference, and one expected buffer serves the three checks.
                Scaler().ScaleBiGrayscaleDual(dualU.data() + 1, dualV.data() + 1, dstWidth, dstStride, dstHeight,
                                              src.data() + 1, src.data() + 1, srcWidth, srcStride, srcHeight);
            });
            EXPECT_EQ(single, expected) << srcWidth << " -> " << dstWidth << " at level " << int(level);
            EXPECT_EQ(dualU, expected) << srcWidth << " -> " << dstWidth << " at level " << int(level);
            EXPECT_EQ(dualV, expected) << srcWidth << " -> " << dstWidth << " at level " << int(level);
        }
    }
}

// Every pair of source bytes through every rule: rows of equal bytes but
// for one step, grown and shrunk so that each output kind meets it.
TEST(LImgProScaleBiYUV420P, PlannedRowsGiveTheScalarBytesForEveryBytePair)
{
    std::vector<uint8_t> src(size_t(256) * 256 * 2);
    for (int p = 0; p < 256; ++p)
        for (int q = 0; q < 256; ++q) {
            // Each pair of values sits side by side at an even offset. A row of 32 bytes holds 16
            // pairs with the same p, the first one being 0 0 0 1 0 2 and so on up to 0 15.
            src[size_t(p * 256 + q) * 2] = uint8_t(p);
            src[size_t(p * 256 + q) * 2 + 1] = uint8_t(q);
        }
    // Rows of 32 bytes: shrunk by 1.5 (blends of skipped runs), grown by
    // up to two (averages) and by three and more (quarter points, table runs).
    for (int dstWidth : {21, 47, 93, 125, 223}) {
        // The 131072 bytes make 4096 source rows. Each is scaled on its own, so neighbouring rows
        // do not influence the result.
        for (size_t at = 0; at + 32 <= src.size(); at += 32) {
            std::vector<uint8_t> expected(static_cast<size_t>(dstWidth)), got(static_cast<size_t>(dstWidth));
            AtLevel(LPixelConvertLevel::Scalar, [&] {
                // One row in and one row out leaves no vertical blending, so a difference can only
                // come from the row kernel.
                Scaler().ScaleBiGrayscale(expected.data(), dstWidth, dstWidth, 1, src.data() + at, 32, 32, 1);
            });
            AtLevel(LPixelConvertSIMD::Supported(), [&] {
                Scaler().ScaleBiGrayscale(got.data(), dstWidth, dstWidth, 1, src.data() + at, 32, 32, 1);
            });
            // Stops at the first differing row; the offset in the message leads back to p and q.
            ASSERT_EQ(got, expected) << "at " << at << " to " << dstWidth;
        }
    }
}
