// The fast B8G8R8A8 scaler: its row kernel and row blend, narrow
// destinations, refusals, and the vector kernels against the scalar ones.
#include "LImgProScaleBiFast.h"
#include "LScaleBiHelper.h"
#include "PixelTestImages.h"

#include <gtest/gtest.h>

#include <vector>

using namespace pixeltest;

namespace {

// ScaleBiB8G8R8A8 is called on scalers from here, with the division table already set. DrawLine
// and DrawLerpLine are static and are called without an instance.
LImgProScaleBiFast Scaler()
{
    LImgProScaleBiFast scaler;
    scaler.pDivTable = LScaleBiHelperGetDivTable();
    return scaler;
}

// Grey pixels with alpha 255, as bytes.
std::vector<uint8_t> Grey(const std::vector<int>& values)
{
    std::vector<uint8_t> bytes;
    for (int v : values)
        bytes.insert(bytes.end(), {uint8_t(v), uint8_t(v), uint8_t(v), 255});
    return bytes;
}

// The lowest level and the best one this machine has. On a machine without vector support both
// entries can be the same level, and the test then repeats the scalar run.
const LPixelConvertLevel kLevels[] = {LPixelConvertLevel::Scalar, LPixelConvertSIMD::Supported()};

} // namespace

TEST(LImgProScaleBiFast, RowKernelSteppedByFixedPointPosition)
{
    struct Case {
        std::vector<int> source;
        int size;
        std::vector<int> expected;
    };
    // The first and last outputs sit on the first and last source pixels, so the step is (source -
    // 1) / (size - 1). Eight pixels to four gives 7 / 3: output 1 is at 2.33 and reads 23.
    // Fixed-point rounding shows in some results, such as 65 where the exact value is 63.75.
    const Case cases[] = {
        {{0, 255}, 5, {0, 65, 129, 193, 255}},
        {{0, 255}, 3, {0, 129, 255}},
        {{0, 100, 200}, 5, {0, 50, 100, 150, 200}},
        {{10, 20, 30, 40}, 8, {10, 14, 18, 22, 27, 31, 35, 40}},
        {{0, 10, 20, 30, 40, 50, 60, 70}, 4, {0, 23, 46, 70}},
        {{0, 255, 0}, 4, {0, 171, 169, 0}},
    };
    for (LPixelConvertLevel level : kLevels)
        AtLevel(level, [&] {
            for (const Case& c : cases) {
                const std::vector<uint8_t> src = Grey(c.source);
                // One spare pixel follows the row. It is left out of the comparison, and its last
                // byte is checked on its own to catch a write past the end.
                std::vector<uint8_t> dst(size_t(c.size) * 4 + 4, 0xEE);
                LImgProScaleBiFast::DrawLine(dst.data(), src.data(), c.size, int(c.source.size()));
                EXPECT_EQ(std::vector<uint8_t>(dst.begin(), dst.end() - 4), Grey(c.expected))
                    << c.source.size() << " -> " << c.size << " level " << int(level);
                EXPECT_EQ(dst.back(), 0xEE);
            }
        });
}

TEST(LImgProScaleBiFast, RowBlendHalvesChannelsFirst)
{
    struct Case {
        std::vector<uint8_t> a, b;
        uint8_t weight;
        std::vector<uint8_t> expected;
    };
    // Each channel loses its low bit before the blend and is doubled afterwards, so results are
    // even and 255 turns into 254 even between equal rows. For 100 and 200 at weight 64: 50 + 50 *
    // 64 / 256 = 62.5, cut to 62 and doubled to 124.
    const Case cases[] = {
        {{255, 255, 255, 255}, {255, 255, 255, 255}, 0, {254, 254, 254, 254}},
        {{255, 255, 255, 255}, {255, 255, 255, 255}, 200, {254, 254, 254, 254}},
        {{100, 100, 100, 100}, {200, 200, 200, 200}, 64, {124, 124, 124, 124}},
        {{1, 3, 5, 7}, {1, 3, 5, 7}, 99, {0, 2, 4, 6}},
    };
    for (LPixelConvertLevel level : kLevels)
        AtLevel(level, [&] {
            for (const Case& c : cases) {
                // Five pixels, so the vector path has a tail too.
                std::vector<uint8_t> a, b, expected;
                for (int i = 0; i < 5; ++i) {
                    a.insert(a.end(), c.a.begin(), c.a.end());
                    b.insert(b.end(), c.b.begin(), c.b.end());
                    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
                }
                std::vector<uint8_t> dst(a.size());
                LImgProScaleBiFast::DrawLerpLine(dst.data(), a.data(), b.data(), c.weight, 5);
                EXPECT_EQ(dst, expected) << int(c.weight) << " level " << int(level);
            }
        });
}

TEST(LImgProScaleBiFast, NarrowDestinationsTakeWholeSourcePixelsFromChosenRows)
{
    struct Case {
        int srcHeight, dstHeight;
        std::vector<int> rows;
    };
    // The listed rows fit ((y + 1) * srcHeight - 1) / dstHeight in whole numbers. From 6 to 2 that
    // is 5 / 2 = 2 and 11 / 2 = 5; from 3 to 5, row 1 gives 5 / 5 = 1.
    const Case cases[] = {{6, 2, {2, 5}}, {3, 5, {0, 1, 1, 2, 2}}, {4, 4, {0, 1, 2, 3}}};
    for (const Case& c : cases)
        for (int width : {1, 2}) {
            LImageBuffer src = MakeImage(kPixelFormatB8G8R8A8, 7, c.srcHeight);
            // With seven columns the units digit is the column and the tens are the row, so one
            // byte tells which source pixel was taken.
            for (int y = 0; y < c.srcHeight; ++y)
                for (int x = 0; x < 7; ++x)
                    Pixel(src, x, y)[0] = uint8_t(10 * y + x);
            LImageBuffer dst = MakeImage(kPixelFormatB8G8R8A8, width, c.dstHeight, true);
            Scaler().ScaleBiB8G8R8A8(dst, src);
            for (int y = 0; y < c.dstHeight; ++y) {
                // Values are copied, not blended: output column 0 takes source column 0, and in
                // the two-pixel case column 1 takes the last source column, 6.
                EXPECT_EQ(Pixel(dst, 0, y)[0], 10 * c.rows[y]) << c.srcHeight << " -> " << c.dstHeight;
                if (width == 2) {
                    EXPECT_EQ(Pixel(dst, 1, y)[0], 10 * c.rows[y] + 6);
                }
            }
        }
}

TEST(LImgProScaleBiFast, RefusedSizesLeaveTheDestinationUntouched)
{
    struct Case {
        int srcW, srcH, dstW, dstH;
    };
    const Case cases[] = {
        {5, 1, 5, 5}, // source one row high
        {5, 5, 5, 1}, // destination one row high
        {1, 5, 5, 5}, // no pixel pair to start the row kernel
        {LImgProScaleBiFast::kMaxSourceWidth + 1, 2, 5, 2}, // the step would overflow
    };
    for (const Case& c : cases) {
        LImageBuffer src = MakeImage(kPixelFormatB8G8R8A8, c.srcW, c.srcH, false, 0, 0x11);
        LImageBuffer dst = MakeImage(kPixelFormatB8G8R8A8, c.dstW, c.dstH, false, 0, 0xEE);
        Scaler().ScaleBiB8G8R8A8(dst, src);
        EXPECT_EQ(Bytes(dst), std::vector<uint8_t>(dst.GetFormat().CalculateBufferSize(), 0xEE))
            << c.srcW << "x" << c.srcH << " -> " << c.dstW << "x" << c.dstH;
    }
    // This source is large enough to scale, so the empty buffer and then the wrong pixel format
    // are the sole reasons to refuse.
    LImageBuffer src = MakeImage(kPixelFormatB8G8R8A8, 4, 4);
    LImageBuffer empty;
    Scaler().ScaleBiB8G8R8A8(empty, src); // nothing to write into
    LImageBuffer wrongCode = MakeImage(kPixelFormatB8G8R8, 4, 4, false, 0, 0xEE);
    Scaler().ScaleBiB8G8R8A8(wrongCode, src);
    EXPECT_EQ(Bytes(wrongCode), std::vector<uint8_t>(wrongCode.GetFormat().CalculateBufferSize(), 0xEE));
}

TEST(LImgProScaleBiFast, LongRowsNeverReadPastTheSourceRow)
{
    // At equal widths above 32768 the pair advance of 32767 runs ahead of the
    // step; the kernel must still stop at the last source pixel.
    constexpr int kWidth = 40000;
    for (LPixelConvertLevel level : kLevels)
        AtLevel(level, [&] {
            // The vector holds exactly one row with no spare bytes, so a read beyond the last
            // pixel leaves the allocation, where a memory checker can see it.
            std::vector<uint8_t> src(size_t(kWidth) * 4);
            for (size_t i = 0; i < src.size(); ++i)
                src[i] = uint8_t(i / 4);
            std::vector<uint8_t> dst(src.size());
            LImgProScaleBiFast::DrawLine(dst.data(), src.data(), kWidth, kWidth);
            // The bytes repeat the pixel number modulo 256. The last pixel is 39999, so the final
            // byte must be 63.
            EXPECT_EQ(dst[dst.size() - 1], src[src.size() - 1]);
        });
}

TEST(LImgProScaleBiFast, VectorKernelsGiveTheScalarBytes)
{
    // Widths and heights shrink and grow in different combinations. Heights of at least 2 and
    // destination widths of at least 3 avoid the refused sizes and the narrow copy path; a refused
    // pair would leave both buffers as created and compare equal without testing anything.
    const int sizes[][4] = {{1920, 9, 1280, 6}, {64, 36, 193, 107}, {33, 17, 3, 5}, {7, 9, 700, 2}};
    for (const auto& s : sizes) {
        LImageBuffer src = MakeImage(kPixelFormatB8G8R8A8, s[0], s[1], false, 12);
        FillRandom(src, uint32_t(s[0] + s[2]));
        LImageBuffer scalar = MakeImage(kPixelFormatB8G8R8A8, s[2], s[3], true);
        LImageBuffer vector = MakeImage(kPixelFormatB8G8R8A8, s[2], s[3], true);
        AtLevel(LPixelConvertLevel::Scalar, [&] { Scaler().ScaleBiB8G8R8A8(scalar, src); });
        // The seeded source is shared by both runs, so any difference comes from the kernels
        // alone.
        AtLevel(LPixelConvertSIMD::Supported(), [&] { Scaler().ScaleBiB8G8R8A8(vector, src); });
        EXPECT_EQ(Bytes(vector), Bytes(scalar)) << s[0] << "x" << s[1] << " -> " << s[2] << "x" << s[3];
    }
}
