/*
 * Checks how a pixel format code, a width and a height become row strides, chroma plane sizes and
 * a total byte count. Aligned sets those three inputs and then calls SetDefaultAlignment, and the
 * size tests read the fields which that call filled in. Sizes that are negative or whose stride
 * would not fit give a stride of 0, and the total then comes out as 0 too. The last test checks
 * the per-pixel tables on their own.
 */
#include "LImageFormat.h"

#include <gtest/gtest.h>

namespace {

// The inputs must be set before SetDefaultAlignment, because the strides and chroma fields are
// derived from them.
LImageFormat Aligned(pixelformat_t code, int32_t width, int32_t height)
{
    LImageFormat format;
    format.code = code;
    format.width = width;
    format.height = height;
    format.SetDefaultAlignment();
    return format;
}

struct AlignmentCase {
    pixelformat_t code;
    int32_t width;
    int32_t height;
    uint32_t stride;
    uint32_t chromaStride;
    int32_t chromaWidth;
    int32_t chromaHeight;
    uint64_t size;
};

class DefaultAlignment : public testing::TestWithParam<AlignmentCase> {};

TEST_P(DefaultAlignment, GivesStrideChromaAndSize)
{
    const AlignmentCase& c = GetParam();
    const LImageFormat f = Aligned(c.code, c.width, c.height);
    EXPECT_EQ(f.stride, c.stride);
    EXPECT_EQ(f.strideU, c.chromaStride);
    EXPECT_EQ(f.strideV, c.chromaStride);
    EXPECT_EQ(f.widthU, c.chromaWidth);
    EXPECT_EQ(f.widthV, c.chromaWidth);
    EXPECT_EQ(f.heightU, c.chromaHeight);
    EXPECT_EQ(f.heightV, c.chromaHeight);
    EXPECT_EQ(f.CalculateBufferSize64(), c.size);
    // The totals in the table fit in 32 bits, so the narrow form has to agree with the 64-bit one.
    EXPECT_EQ(f.CalculateBufferSize(), uint32_t(c.size));
}

// Packed rows round up to 4 bytes: nine 4-bit pixels take 36 bits, so 5 bytes and a stride of 8.
// Planar rows are not padded, so a width of 5 keeps a luma stride of 5, while the halved chroma
// sizes round up.
INSTANTIATE_TEST_SUITE_P(
    Formats, DefaultAlignment,
    testing::Values(AlignmentCase{kPixelFormatB8G8R8, 5, 1, 16, 0, 0, 0, 16},      // 15 rounded up
                    AlignmentCase{kPixelFormatB8G8R8, 3, 2, 12, 0, 0, 0, 24},
                    AlignmentCase{kPixelFormatB5G6R5, 3, 1, 8, 0, 0, 0, 8},
                    AlignmentCase{kPixelFormatB5G5R5A1, 1, 1, 4, 0, 0, 0, 4},
                    AlignmentCase{kPixelFormatB8G8R8A8, 7, 3, 28, 0, 0, 0, 84},    // never padded
                    AlignmentCase{kPixelFormatR8G8B8A8, 1, 1, 4, 0, 0, 0, 4},
                    AlignmentCase{kPixelFormatI8, 7, 2, 8, 0, 0, 0, 16},
                    AlignmentCase{kPixelFormatYUYV422, 3, 1, 8, 0, 0, 0, 8},
                    AlignmentCase{kPixelFormat4Bit, 8, 1, 4, 0, 0, 0, 4},
                    AlignmentCase{kPixelFormat4Bit, 9, 1, 8, 0, 0, 0, 8},          // the odd half byte counts
                    AlignmentCase{kPixelFormatYUV420P, 5, 3, 5, 3, 3, 2, 27},      // 15 + 2 x (3 + 3)
                    AlignmentCase{kPixelFormatYUVJ420P, 4, 4, 4, 2, 2, 2, 24},
                    AlignmentCase{kPixelFormatYUV420P, 0, 3, 0, 0, 0, 0, 0},
                    AlignmentCase{kPixelFormatYUVJ420P, 5, 0, 0, 0, 0, 0, 0},
                    AlignmentCase{11, 5, 5, 0, 0, 0, 0, 0},                        // unknown codes
                    AlignmentCase{kPixelFormatNone, 5, 5, 0, 0, 0, 0, 0}));

TEST(DefaultAlignment, ClearsChromaFieldsOfPackedFormats)
{
    LImageFormat f;
    f.code = kPixelFormatB8G8R8;
    f.width = 2;
    f.height = 2;
    // Nonzero values go in first, so the zeros below can only come from SetDefaultAlignment.
    f.strideU = f.strideV = 7;
    f.widthU = f.heightU = f.widthV = f.heightV = 7;
    f.SetDefaultAlignment();
    EXPECT_EQ(f.strideU + f.strideV, 0u);
    EXPECT_EQ(f.widthU + f.heightU + f.widthV + f.heightV, 0);
}

TEST(DefaultAlignment, RefusesAStrideThatWouldWrapIn32Bits)
{
    // 32 x 0x40000001 bits wrap to 32 in 32-bit arithmetic: a 4-byte stride
    // for a row of a billion pixels.
    EXPECT_EQ(Aligned(kPixelFormatB8G8R8A8, 0x40000001, 2).stride, 0u);
    EXPECT_EQ(Aligned(kPixelFormatB8G8R8A8, 0x40000001, 2).CalculateBufferSize64(), 0u);
    // The largest width whose stride still fits.
    EXPECT_EQ(Aligned(kPixelFormatB8G8R8A8, 0x3FFFFFFF, 1).stride, 0xFFFFFFFCu);
}

TEST(DefaultAlignment, GivesNoStrideForNegativeSizes)
{
    EXPECT_EQ(Aligned(kPixelFormatB8G8R8, -4, 2).stride, 0u);
    EXPECT_EQ(Aligned(kPixelFormatB8G8R8, 4, -2).stride, 0u);
    EXPECT_EQ(Aligned(kPixelFormatYUV420P, -4, 2).stride, 0u);
    EXPECT_EQ(Aligned(kPixelFormatB8G8R8, 4, -2).CalculateBufferSize64(), 0u);
}

TEST(BufferSize, ThirtyTwoBitFormRefusesFourGibibytes)
{
    // 65536 rows of 65536 bytes: exactly 2^32.
    const LImageFormat f = Aligned(kPixelFormatB8G8R8A8, 16384, 65536);
    // 16384 pixels of 4 bytes make the 65536-byte stride; the product is one more than a uint32_t
    // can hold.
    EXPECT_EQ(f.CalculateBufferSize64(), uint64_t(1) << 32);
    EXPECT_EQ(f.CalculateBufferSize(), 0u);

    // Planar: 2^31 - 1 luma rows plus 2^30 rows of two one-byte chroma rows.
    const LImageFormat g = Aligned(kPixelFormatYUV420P, 1, 0x7FFFFFFF);
    // The chroma height is 0x7FFFFFFF halved and rounded up, 2^30. Adding 1 before halving would
    // overflow an int32_t.
    EXPECT_EQ(g.CalculateBufferSize64(), 0xFFFFFFFFull);
    EXPECT_EQ(g.CalculateBufferSize(), 0xFFFFFFFFu);
}

TEST(BufferSize, UsesHalfTheRowsWhenTheChromaHeightIsUnset)
{
    LImageFormat f = Aligned(kPixelFormatYUV420P, 4, 5);
    // Clearing heightU alone switches both planes to 5 / 2 = 2 rows, although heightV still holds
    // 3. The total is 20 + 12 = 32 bytes.
    f.heightU = 0;
    EXPECT_EQ(f.CalculateBufferSize64(), 4u * 5 + 3u * (2 + 2));
}

TEST(PixelFormat, BitsAndStepsPerPixel)
{
    // Both tables are indexed by format code. Code 6 has 16 bits but a step of 1, so the step
    // cannot be worked out from the bits.
    const int bits[] = {32, 24, 16, 16, 16, 32, 16, 0, 0, 4, 8};
    const int steps[] = {4, 3, 2, 2, 2, 4, 1, 1, 1, 1, 1};
    for (pixelformat_t code = 0; code <= 10; ++code) {
        EXPECT_EQ(LPixelFormatBitsPerPixel(code), bits[code]) << code;
        EXPECT_EQ(LPixelFormatBytesPerStep(code), steps[code]) << code;
    }
    EXPECT_EQ(LPixelFormatBitsPerPixel(-1), 0);
    EXPECT_EQ(LPixelFormatBytesPerStep(-1), 1);
    EXPECT_EQ(LPixelFormatBitsPerPixel(11), 0);
}

} // namespace
