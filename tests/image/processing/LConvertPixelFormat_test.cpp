// The dispatcher over every pair of pixel formats: which pairs convert, what
// they leave alone, the two-step route, and the vector kernels against the
// scalar code.
#include "LConvertPixelFormat.h"

#include "PixelTestImages.h"

#include <gtest/gtest.h>

using namespace pixeltest;

namespace {

// Codes 0 to 10 take part in the pair test. The first code past them, 11, is tried as bad input
// further down.
constexpr int kCodes = 11;

// The rule every pair is held to: both codes up to kPixelFormatYUVJ420P convert, and nothing above
// does. There is no lower bound, so it is meant only for codes from 0 up.
bool Convertible(int from, int to)
{
    return from <= kPixelFormatYUVJ420P && to <= kPixelFormatYUVJ420P;
}

} // namespace

TEST(LConvertPixelFormat, EveryPairConvertsOrLeavesTheDestinationUntouched)
{
    for (int from = 0; from < kCodes; ++from) {
        for (int to = 0; to < kCodes; ++to) {
            SCOPED_TRACE(testing::Message() << from << " -> " << to);
            // Source and destination get different row padding (3 and 5), so code that used one
            // stride for both sides would go wrong. The odd size leaves a chroma sample shared by
            // fewer pixels at the edge.
            LImageBuffer src = MakeImage(from, 5, 3, false, 3);
            FillRandom(src, uint32_t(from * 11 + to));
            LImageBuffer dst = MakeImage(to, 5, 3, false, 5, 0xA5);
            const std::vector<uint8_t> before = Bytes(dst);

            const bool converted = LConvertPixelFormat(dst, src);

            EXPECT_EQ(converted, Convertible(from, to));
            // Catches a converter that reports success without writing: random input should not
            // reproduce the 0xA5 fill. A refused pair must leave every byte alone.
            if (converted)
                EXPECT_NE(Bytes(dst), before);
            else
                EXPECT_EQ(Bytes(dst), before);
            EXPECT_TRUE(PaddingEqual(dst.GetFormat(), Bytes(dst), before)) << "row padding written";
        }
    }
}

// Compares the stored bytes of all planes, so converting a format to itself may not round or
// reorder anything.
TEST(LConvertPixelFormat, SameFormatIsAPlainCopy)
{
    for (int code = 0; code <= kPixelFormatYUVJ420P; ++code) {
        SCOPED_TRACE(code);
        LImageBuffer src = MakeImage(code, 7, 5);
        FillRandom(src, uint32_t(code));
        LImageBuffer dst = MakeImage(code, 7, 5);
        ASSERT_TRUE(LConvertPixelFormat(dst, src));
        EXPECT_EQ(Bytes(dst), Bytes(src));
    }
}

TEST(LConvertPixelFormat, RefusesBadInput)
{
    struct Case {
        const char* name;
        pixelformat_t srcCode, dstCode;
        int srcWidth, srcHeight, dstWidth, dstHeight;
    };
    // The size cases cover a direct pair, a planar pair and one that goes through a temporary
    // image, as each route needs the check. I8 to I8 and 4-bit to 4-bit show that equal codes are
    // not enough: the format must also be convertible.
    const Case cases[] = {
        {"different height", kPixelFormatB8G8R8A8, kPixelFormatB8G8R8, 3, 2, 3, 3},
        {"different width", kPixelFormatYUV420P, kPixelFormatB8G8R8A8, 4, 2, 3, 2},
        {"different size through the temporary", kPixelFormatB8G8R8, kPixelFormatYUV420P, 3, 2, 3, 3},
        {"different size, planar", kPixelFormatYUV420P, kPixelFormatYUVJ420P, 3, 2, 3, 3},
        {"source code -1", kPixelFormatNone, kPixelFormatB8G8R8A8, 3, 2, 3, 2},
        {"destination code -1", kPixelFormatB8G8R8A8, kPixelFormatNone, 3, 2, 3, 2},
        {"source code 11", 11, kPixelFormatB8G8R8A8, 3, 2, 3, 2},
        {"destination code 12", kPixelFormatB8G8R8A8, 12, 3, 2, 3, 2},
        {"I8 to I8", kPixelFormatI8, kPixelFormatI8, 3, 2, 3, 2},
        {"4-bit to 4-bit", kPixelFormat4Bit, kPixelFormat4Bit, 3, 2, 3, 2},
        {"into I8 through the temporary", kPixelFormatYUV420P, kPixelFormatI8, 3, 2, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LImageBuffer src = MakeImage(c.srcCode, c.srcWidth, c.srcHeight);
        FillRandom(src, 1);
        LImageBuffer dst = MakeImage(c.dstCode, c.dstWidth, c.dstHeight, false, 0, 0x5A);
        // A code outside the list has no layout: give it one by hand.
        if (dst.GetStride() == 0)
            dst = MakeImage(kPixelFormatB8G8R8A8, c.dstWidth, c.dstHeight, false, 0, 0x5A);
        // Taken before the store is replaced; it both refills the new store and serves as the
        // reference after the refused call.
        const std::vector<uint8_t> before = Bytes(dst);
        LImageFormat format = dst.GetFormat();
        // The code is changed only after the layout is known. Everything else describes a valid
        // image, so the refusal must come from the code or from the sizes of the case.
        format.code = c.dstCode;
        LImageFormat srcFormat = src.GetFormat();
        if (srcFormat.stride == 0)
            srcFormat = MakeImage(kPixelFormatB8G8R8A8, c.srcWidth, c.srcHeight).GetFormat();
        srcFormat.code = c.srcCode;
        // AdoptStore takes ownership of a new block, so the fill bytes are copied over first, to
        // keep the comparison at the end meaningful.
        auto dstStore = std::make_unique<LImageBufferStoreHeap>(uint32_t(before.size()));
        std::memcpy(dstStore->GetData(), before.data(), before.size());
        dst.AdoptStore(std::move(dstStore), kImageStoreModeBlock, format);
        // The random source pixels are not carried over; the conversion is refused, so their
        // values do not matter.
        auto srcStore = std::make_unique<LImageBufferStoreHeap>(srcFormat.CalculateBufferSize());
        src.AdoptStore(std::move(srcStore), kImageStoreModeBlock, srcFormat);

        EXPECT_FALSE(LConvertPixelFormat(dst, src));
        EXPECT_EQ(Bytes(dst), before);
    }
}

TEST(LConvertPixelFormat, RefusesBuffersWithoutUsableStorage)
{
    LImageBuffer src = MakeImage(kPixelFormatB8G8R8A8, 4, 2);
    LImageBuffer empty;
    // A default-made buffer must be refused on either side, as destination here and as source in
    // the next call.
    EXPECT_FALSE(LConvertPixelFormat(empty, src));
    EXPECT_FALSE(LConvertPixelFormat(src, empty));

    // A 0 x 0 source converts nothing, directly or through the temporary.
    LImageBuffer none = MakeImage(kPixelFormatB8G8R8, 0, 0);
    LImageBuffer dst = MakeImage(kPixelFormatYUV420P, 0, 0);
    EXPECT_FALSE(LConvertPixelFormat(dst, none));

    // A stride shorter than a row would let the rows run past the block.
    LImageBuffer narrow = MakeImage(kPixelFormatB8G8R8A8, 4, 2);
    LImageFormat format = narrow.GetFormat();
    // Four B8G8R8A8 pixels need 16 bytes. With a stride of 8, row 1 would start at byte 8 and end
    // at byte 24, while two strides make only 16.
    format.stride = 8;
    narrow.AdoptStore(std::make_unique<LImageBufferStoreHeap>(format.CalculateBufferSize()), kImageStoreModeBlock,
                      format);
    LImageBuffer to = MakeImage(kPixelFormatB8G8R8, 4, 2);
    EXPECT_FALSE(LConvertPixelFormat(to, narrow));
    // Tried as the destination too, where the same stride would mean writing past the block and
    // not just reading.
    EXPECT_FALSE(LConvertPixelFormat(narrow, to));

    // Chroma strides shorter than a chroma row.
    LImageBuffer planar = MakeImage(kPixelFormatYUV420P, 6, 2);
    LImageFormat planarFormat = planar.GetFormat();
    // A chroma row of a picture 6 wide has 3 samples, so 2 is one too few. Only V is changed, so
    // checking the luma and U strides would not find it.
    planarFormat.strideV = 2;
    planar.AdoptStore(std::make_unique<LImageBufferStoreHeap>(planarFormat.CalculateBufferSize()),
                      kImageStoreModeBlock, planarFormat);
    LImageBuffer rgb = MakeImage(kPixelFormatB8G8R8A8, 6, 2);
    EXPECT_FALSE(LConvertPixelFormat(rgb, planar));
    EXPECT_FALSE(LConvertPixelFormat(planar, rgb));
}

TEST(LConvertPixelFormat, TwoStepRouteEqualsTwoExplicitCalls)
{
    // Pairs with no single-step converter of their own to compare with, given as numeric codes.
    // Each must match a conversion to B8G8R8A8 followed by one from it.
    const std::pair<int, int> pairs[] = {{1, 7}, {2, 8}, {5, 6}, {6, 8}, {8, 6}, {6, 5}, {7, 5}, {8, 5}, {3, 7}};
    for (const auto& [from, to] : pairs) {
        SCOPED_TRACE(testing::Message() << from << " -> " << to);
        // The source is bottom-up and the images it is converted to are not, so a route that lost
        // the orientation on the way would differ in row order.
        LImageBuffer src = MakeImage(from, 7, 5, true);
        FillRandom(src, uint32_t(from * 31 + to));
        LImageBuffer direct = MakeImage(to, 7, 5);
        ASSERT_TRUE(LConvertPixelFormat(direct, src));

        LImageBuffer bgra = MakeImage(kPixelFormatB8G8R8A8, 7, 5);
        LImageBuffer twoCalls = MakeImage(to, 7, 5);
        ASSERT_TRUE(LConvertPixelFormat(bgra, src));
        ASSERT_TRUE(LConvertPixelFormat(twoCalls, bgra));
        // Byte for byte: the temporary may not add a rounding step or skip one that the explicit
        // calls make.
        EXPECT_EQ(Bytes(direct), Bytes(twoCalls));
    }
}

TEST(LConvertPixelFormat, BottomUpSourceThroughTheTemporaryArrivesUpright)
{
    // B8G8R8 to planar goes through B8G8R8A8; rows of one grey level each.
    LImageBuffer src = MakeImage(kPixelFormatB8G8R8, 2, 4, true);
    // No two rows share a level and the order is not symmetric. A picture turned over would begin
    // with 128 where 0 is expected.
    const uint8_t greys[4] = {0, 255, 16, 128};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 2; ++x)
            std::memset(Pixel(src, x, y), greys[y], 3);
    LImageBuffer dst = MakeImage(kPixelFormatYUVJ420P, 2, 4);
    ASSERT_TRUE(LConvertPixelFormat(dst, src));
    const uint8_t* first = dst.GetPlaneData(0);
    // Reads the luma plane with a stride equal to the width of 2, so this holds only while the
    // destination has no row padding.
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(first[y * 2], greys[y]) << "row " << y; // full-range grey keeps its level
}

TEST(LConvertPixelFormat, AlphaNeverReachesYUV)
{
    LImageBuffer opaque = MakeImage(kPixelFormatB8G8R8A8, 6, 4);
    FillRandom(opaque, 7);
    LImageBuffer clear = MakeImage(kPixelFormatB8G8R8A8, 6, 4);
    // Both images start with the same colours; the loop then rewrites only the alpha byte, with
    // values from 0 to 203, so any difference in the YUV output must come from alpha.
    LImageBufferCopy(clear, opaque);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            Pixel(clear, x, y)[3] = uint8_t(x * 40 + y);
    for (pixelformat_t to : {kPixelFormatYUYV422, kPixelFormatYUV420P, kPixelFormatYUVJ420P}) {
        LImageBuffer a = MakeImage(to, 6, 4), b = MakeImage(to, 6, 4);
        ASSERT_TRUE(LConvertPixelFormat(a, opaque));
        ASSERT_TRUE(LConvertPixelFormat(b, clear));
        EXPECT_EQ(Bytes(a), Bytes(b)) << to;
    }
}

TEST(LConvertPixelFormat, YUVToR8G8B8A8IsTheB8G8R8A8DecodeSwapped)
{
    for (pixelformat_t from : {kPixelFormatYUYV422, kPixelFormatYUV420P, kPixelFormatYUVJ420P}) {
        // The odd width makes the last pixel use a chroma pair on its own, an edge that both
        // decodes must treat alike.
        LImageBuffer src = MakeImage(from, 9, 3);
        FillRandom(src, uint32_t(from));
        LImageBuffer bgra = MakeImage(kPixelFormatB8G8R8A8, 9, 3);
        LImageBuffer rgba = MakeImage(kPixelFormatR8G8B8A8, 9, 3);
        ASSERT_TRUE(LConvertPixelFormat(bgra, src));
        ASSERT_TRUE(LConvertPixelFormat(rgba, src));
        // The two results may differ only by the exchange of red and blue. YUV holds no alpha, so
        // 255 is required and not merely equality.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 9; ++x) {
                const uint8_t* p = Pixel(bgra, x, y);
                const uint8_t* q = Pixel(rgba, x, y);
                EXPECT_EQ(q[0], p[2]);
                EXPECT_EQ(q[1], p[1]);
                EXPECT_EQ(q[2], p[0]);
                EXPECT_EQ(q[3], 255);
            }
    }
}

// Every pair, odd and even sizes, both orientations on each side: the vector
// kernels write the bytes of the scalar code, padding included.
TEST(LConvertPixelFormat, VectorPathsEqualScalar)
{
    // Without kernels both runs below would take the scalar path and the comparison would prove
    // nothing, so the test is skipped.
    if (LPixelConvertSIMD::Supported() == LPixelConvertLevel::Scalar)
        GTEST_SKIP() << "no vector kernels on this processor";
    // Lengths just below, at and above 16, others around 32 and 48, and some too short for a
    // 16-pixel block, so that block loops and their remainders both run.
    const int widths[] = {1, 2, 3, 15, 16, 17, 31, 33, 47, 64};
    const int heights[] = {1, 2, 3, 5};
    for (int from = 0; from <= kPixelFormatYUVJ420P; ++from) {
        for (int to = 0; to <= kPixelFormatYUVJ420P; ++to) {
            for (int width : widths) {
                for (int height : heights) {
                    // Derives the orientations from the loop values, so all four combinations
                    // occur without doubling the loops. For 16 x 1 from code 0 to 0, 17 is odd and
                    // the source is bottom-up, while 8 is even and the destination is top-down.
                    const bool srcBottomUp = (width + height) % 2 == 1;
                    const bool dstBottomUp = (width / 2 + from + to) % 2 == 1;
                    LImageBuffer src = MakeImage(from, width, height, srcBottomUp, 1);
                    FillRandom(src, uint32_t(from * 1000 + to * 100 + width + height));
                    // Both destinations start with the same fill, since padding and kept X bits
                    // are part of the comparison.
                    LImageBuffer scalar = MakeImage(to, width, height, dstBottomUp, 3, 0xC3);
                    LImageBuffer vector = MakeImage(to, width, height, dstBottomUp, 3, 0xC3);
                    // A fatal check inside the lambda leaves only the lambda, so the comparison
                    // below still runs and names the pair and the size.
                    AtLevel(LPixelConvertLevel::Scalar, [&] { ASSERT_TRUE(LConvertPixelFormat(scalar, src)); });
                    AtLevel(LPixelConvertSIMD::Supported(), [&] { ASSERT_TRUE(LConvertPixelFormat(vector, src)); });
                    ASSERT_EQ(Bytes(vector), Bytes(scalar))
                        << from << " -> " << to << ", " << width << " x " << height;
                }
            }
        }
    }
}

TEST(LConvertPixelFormat, OppositeOrientationTurnsTheRowsOverInMemory)
{
    for (int from = 0; from <= kPixelFormatYUVJ420P; ++from) {
        for (int to = 0; to <= kPixelFormatYUVJ420P; ++to) {
            SCOPED_TRACE(testing::Message() << from << " -> " << to);
            LImageBuffer src = MakeImage(from, 6, 4);
            FillRandom(src, uint32_t(from + 17 * to));
            // Holds the picture of src in the opposite row order, so each pair is converted once
            // from top-down to top-down and once from bottom-up to bottom-up.
            LImageBuffer srcUp = MakeImage(from, 6, 4, true);
            LImageBufferCopy(srcUp, src); // the same picture stored bottom row first
            LImageBuffer a = MakeImage(to, 6, 4, false);
            LImageBuffer b = MakeImage(to, 6, 4, true);
            ASSERT_TRUE(LConvertPixelFormat(a, src));
            ASSERT_TRUE(LConvertPixelFormat(b, srcUp));
            // Equal when read in picture order, yet different as stored. The second check needs
            // rows that differ from each other, which the random fill supplies; without it a
            // destination whose orientation was ignored could pass.
            EXPECT_EQ(PixelBytes(a), PixelBytes(b));
            EXPECT_NE(Bytes(a), Bytes(b)); // stored the other way round
        }
    }
}
