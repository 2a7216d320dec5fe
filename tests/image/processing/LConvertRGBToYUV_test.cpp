// Encoding B8G8R8A8 as YUV, and the conversions between the YUV formats.
#include "LConvertRGBToYUV.h"

#include "LConvertPixelFormat.h"
#include "PixelTestImages.h"

#include <gtest/gtest.h>

using namespace pixeltest;

namespace {

// Checks the bytes that LConvertPixelFormat writes when it encodes B8G8R8A8 as studio-range,
// full-range or YUYV images, and when it goes from one YUV layout or range to another. A test
// fills a small source with known pixels, converts it, and reads the result back through Luma,
// Chroma or raw plane pointers. At gathers the three samples behind one pixel into a Yuv, so a
// failure prints a whole colour. Odd sizes recur because the last column and row then share their
// chroma with fewer pixels.
struct Yuv {
    int y, u, v;
    bool operator==(const Yuv&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Yuv& c)
{
    return out << "Y" << c.y << " U" << c.u << " V" << c.v;
}

Yuv At(LImageBuffer& planar, int x, int y)
{
    // Halving rounds down, so (2, 0), (3, 0), (2, 1) and (3, 1) share chroma (1, 0). In a 19 x 3
    // image the corner (18, 2) reads (9, 1), the last sample of a 10 x 2 plane.
    return {Luma(planar, x, y), Chroma(planar, 1, x / 2, y / 2), Chroma(planar, 2, x / 2, y / 2)};
}

} // namespace

TEST(LConvertRGBToYUV, EncodedColours)
{
    struct Case {
        const char* name;
        uint8_t b, g, r;
        Yuv studio, full;
    };
    const Case cases[] = {
        {"white", 255, 255, 255, {235, 128, 128}, {255, 128, 128}},
        {"black", 0, 0, 0, {16, 128, 128}, {0, 128, 128}},
        {"red", 0, 0, 255, {81, 90, 240}, {76, 85, 255}},
        {"green", 0, 255, 0, {144, 54, 34}, {150, 44, 21}},
        {"blue", 255, 0, 0, {41, 240, 110}, {29, 255, 107}},
    };
    // 19 x 3: 2 x 2 blocks through the vector kernel and the scalar code,
    // an odd last column and an odd last row; a uniform colour encodes alike
    // in every one of them.
    for (const Case& c : cases) {
        for (LPixelConvertLevel level : {LPixelConvertLevel::Scalar, LPixelConvertSIMD::Supported()}) {
            AtLevel(level, [&] {
                LImageBuffer src = MakeImage(kPixelFormatB8G8R8A8, 19, 3);
                FillBGRA(src, c.b, c.g, c.r);
                LImageBuffer studio = MakeImage(kPixelFormatYUV420P, 19, 3);
                LImageBuffer full = MakeImage(kPixelFormatYUVJ420P, 19, 3);
                LImageBuffer yuyv = MakeImage(kPixelFormatYUYV422, 19, 3);
                // An ASSERT leaves the enclosing function, here the lambda, so a refused
                // conversion skips the checks of this colour and level while the loops go on.
                ASSERT_TRUE(LConvertPixelFormat(studio, src));
                ASSERT_TRUE(LConvertPixelFormat(full, src));
                ASSERT_TRUE(LConvertPixelFormat(yuyv, src));
                for (int y = 0; y < 3; ++y)
                    for (int x = 0; x < 19; ++x) {
                        EXPECT_EQ(At(studio, x, y), c.studio) << c.name << " studio " << x << ", " << y;
                        EXPECT_EQ(At(full, x, y), c.full) << c.name << " full " << x << ", " << y;
                        // A YUYV group is four bytes, Y0 U Y1 V, for two pixels. Pixel 17 takes
                        // its luma from byte 2 of group 8, pixel 18 from byte 0 of group 9, which
                        // starts at byte 36.
                        const uint8_t* group = yuyv.GetScreenRow(y) + 4 * (x / 2);
                        EXPECT_EQ((Yuv{group[2 * (x % 2)], group[1], group[3]}), c.studio) << c.name << " YUYV";
                    }
            });
        }
    }
}

// Each channel is 255 in two of the four pixels, so the sums are 510, 510 and 510. Equal sums mean
// grey, hence the neutral 128. Taking the first pixel alone would give red's 90 and 240 in the
// studio format.
TEST(LConvertRGBToYUV, BlockOfPrimariesAndWhiteAveragesToNeutral)
{
    LImageBuffer src = MakeImage(kPixelFormatB8G8R8A8, 2, 2);
    const uint8_t pixels[4][3] = {{0, 0, 255}, {255, 0, 0}, {0, 255, 0}, {255, 255, 255}}; // red, blue, green, white
    for (int i = 0; i < 4; ++i)
        std::memcpy(Pixel(src, i % 2, i / 2), pixels[i], 3);
    for (pixelformat_t to : {kPixelFormatYUV420P, kPixelFormatYUVJ420P}) {
        LImageBuffer dst = MakeImage(to, 2, 2);
        ASSERT_TRUE(LConvertPixelFormat(dst, src));
        EXPECT_EQ(Chroma(dst, 1, 0, 0), 128) << to;
        EXPECT_EQ(Chroma(dst, 2, 0, 0), 128) << to;
    }
}

TEST(LConvertRGBToYUV, OddSizesAverageThePixelsThatShareASample)
{
    // 5 x 3: sample (2, 0) is column 4 of rows 0 and 1, samples (0, 1) and
    // (1, 1) are pairs of row 2, sample (2, 1) is pixel (4, 2) alone.
    LImageBuffer src = MakeImage(kPixelFormatB8G8R8A8, 5, 3);
    FillRandom(src, 99);
    LImageBuffer dst = MakeImage(kPixelFormatYUV420P, 5, 3);
    ASSERT_TRUE(LConvertPixelFormat(dst, src));
    using Base = LConvertRGBToYUV420PBase;
    // Sums the listed pixels without dividing; the shift averages them along with the fixed-point
    // scaling. It is 10 for one pixel, 11 for two and 12 for four. The expected value comes from
    // Base itself, so this checks which pixels are grouped, while EncodedColours pins the
    // coefficients.
    auto expectSample = [&](int cx, int cy, std::vector<std::pair<int, int>> members, int shift) {
        int r = 0, g = 0, b = 0;
        for (auto [x, y] : members) {
            const uint8_t* p = Pixel(src, x, y);
            b += p[0];
            g += p[1];
            r += p[2];
        }
        EXPECT_EQ(Chroma(dst, 1, cx, cy), Base::ChromaU(r, g, b, shift)) << cx << ", " << cy;
        EXPECT_EQ(Chroma(dst, 2, cx, cy), Base::ChromaV(r, g, b, shift)) << cx << ", " << cy;
    };
    expectSample(0, 0, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, 12);
    expectSample(2, 0, {{4, 0}, {4, 1}}, 11);
    expectSample(0, 1, {{0, 2}, {1, 2}}, 11);
    expectSample(1, 1, {{2, 2}, {3, 2}}, 11);
    expectSample(2, 1, {{4, 2}}, 10);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            const uint8_t* p = Pixel(src, x, y);
            EXPECT_EQ(Luma(dst, x, y), Base::Luma(p[2], p[1], p[0]));
        }
}

TEST(LConvertRGBToYUV, OddWidthYUYVRepeatsTheLastLuma)
{
    LImageBuffer src = MakeImage(kPixelFormatB8G8R8A8, 3, 1);
    FillBGRA(src, 255, 255, 255);
    std::memcpy(Pixel(src, 2, 0), "\x00\x00\xFF", 3); // pixel 2 red
    LImageBuffer dst = MakeImage(kPixelFormatYUYV422, 3, 1);
    ASSERT_TRUE(LConvertPixelFormat(dst, src));
    // Three pixels need two groups, and the second starts at byte 4. Pixel 2 has no partner: its
    // luma 81 fills both Y places, and its chroma is pure red, with nothing mixed in from the
    // white pixels.
    const uint8_t* second = dst.GetPlaneData(0) + 4;
    EXPECT_EQ((std::vector<int>{second[0], second[1], second[2], second[3]}), (std::vector<int>{81, 90, 81, 240}));
}

TEST(LConvertRGBToYUV, YUYVToPlanarKeepsTheUpperRowsChroma)
{
    LImageBuffer src = MakeImage(kPixelFormatYUYV422, 3, 3);
    const uint8_t rows[3][8] = {
        {10, 20, 11, 30, 12, 21, 99, 31},
        {13, 40, 14, 50, 15, 41, 99, 51}, // lower row of the pair: chroma unused
        {16, 60, 17, 70, 18, 61, 99, 71},
    };
    for (int y = 0; y < 3; ++y)
        std::memcpy(src.GetScreenRow(y), rows[y], 8);
    // Image row 2 has no lower partner and supplies chroma row 1 by itself, hence 60, 61 and 70,
    // 71. The 99s are lumas of a fourth pixel outside the image and must not show up in the
    // output.
    LImageBuffer dst = MakeImage(kPixelFormatYUV420P, 3, 3);
    ASSERT_TRUE(LConvertPixelFormat(dst, src));
    const std::vector<uint8_t> expected = {10, 11, 12, 13, 14, 15, 16, 17, 18, // luma
                                           20, 21, 60, 61,                     // U
                                           30, 31, 70, 71};                    // V
    EXPECT_EQ(PixelBytes(dst), expected);
}

TEST(LConvertRGBToYUV, PlanarToYUYVServesTwoRowsPerChromaRow)
{
    LImageBuffer src = MakeImage(kPixelFormatYUV420P, 3, 3);
    const uint8_t luma[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (int i = 0; i < 9; ++i)
        Luma(src, i % 3, i / 3) = luma[i];
    const uint8_t u[4] = {20, 21, 22, 23}, v[4] = {30, 31, 32, 33};
    for (int i = 0; i < 4; ++i) {
        Chroma(src, 1, i % 2, i / 2) = u[i];
        Chroma(src, 2, i % 2, i / 2) = v[i];
    }
    LImageBuffer dst = MakeImage(kPixelFormatYUYV422, 3, 3);
    ASSERT_TRUE(LConvertPixelFormat(dst, src));
    // Rows 0 and 1 both carry U 20, 21 and V 30, 31 from chroma row 0; row 2 takes 22, 23 and 32,
    // 33. The fourth luma of a row repeats the third, as in 3, 21, 3, 31.
    const std::vector<uint8_t> expected = {1, 20, 2, 30, 3, 21, 3, 31, //
                                           4, 20, 5, 30, 6, 21, 6, 31, //
                                           7, 22, 8, 32, 9, 23, 9, 33};
    EXPECT_EQ(PixelBytes(dst), expected);
}

TEST(LConvertRGBToYUV, RangeConversionMaps)
{
    struct Case {
        const char* name;
        pixelformat_t from, to;
        uint8_t in;
        uint8_t luma, chroma;
    };
    // One input goes into all three planes because luma and chroma follow different maps. Full 128
    // becomes luma 16 + 128 * 219 / 255 = 125.9, so 126, while chroma 128 stays put as the neutral
    // point. Studio chroma 235 fits 128 + 107 * 127 / 112 = 249.3, so 249.
    const Case cases[] = {
        {"full 0", kPixelFormatYUVJ420P, kPixelFormatYUV420P, 0, 16, 16},
        {"full 1", kPixelFormatYUVJ420P, kPixelFormatYUV420P, 1, 17, 16},
        {"full 128", kPixelFormatYUVJ420P, kPixelFormatYUV420P, 128, 126, 128},
        {"full 255", kPixelFormatYUVJ420P, kPixelFormatYUV420P, 255, 235, 240},
        {"studio 16", kPixelFormatYUV420P, kPixelFormatYUVJ420P, 16, 0, 1},
        {"studio 128", kPixelFormatYUV420P, kPixelFormatYUVJ420P, 128, 130, 128},
        {"studio 235", kPixelFormatYUV420P, kPixelFormatYUVJ420P, 235, 255, 249},
        {"studio 240", kPixelFormatYUV420P, kPixelFormatYUVJ420P, 240, 255, 255},
        {"studio 0 clamps", kPixelFormatYUV420P, kPixelFormatYUVJ420P, 0, 0, 0},
        {"studio 255 clamps", kPixelFormatYUV420P, kPixelFormatYUVJ420P, 255, 255, 255},
    };
    for (const Case& c : cases)
        for (LPixelConvertLevel level : {LPixelConvertLevel::Scalar, LPixelConvertSIMD::Supported()})
            AtLevel(level, [&] {
                LImageBuffer src = MakeImage(c.from, 35, 3);
                FillYUV(src, c.in, c.in, c.in);
                LImageBuffer dst = MakeImage(c.to, 35, 3);
                ASSERT_TRUE(LConvertPixelFormat(dst, src));
                for (int y = 0; y < 3; ++y)
                    for (int x = 0; x < 35; ++x)
                        ASSERT_EQ(At(dst, x, y), (Yuv{c.luma, c.chroma, c.chroma})) << c.name << " " << x;
            });
}

TEST(LConvertRGBToYUV, BottomUpPlanarDestinationTurnsTheLumaOnly)
{
    LImageBuffer src = MakeImage(kPixelFormatB8G8R8A8, 2, 4);
    FillBGRA(src, 0, 0, 0);
    for (int x = 0; x < 2; ++x) {
        std::memset(Pixel(src, x, 0), 255, 3);            // image row 0 white
        std::memcpy(Pixel(src, x, 2), "\xFF\x00\x00", 3); // rows 2 and 3 blue and black
    }
    LImageBuffer dst = MakeImage(kPixelFormatYUVJ420P, 2, 4, true);
    ASSERT_TRUE(LConvertPixelFormat(dst, src));
    const uint8_t* memory = dst.GetPlaneData(0);
    EXPECT_EQ(memory[3 * 2], 255) << "image row 0 is last in memory";
    EXPECT_EQ(memory[0], 0) << "image row 3 is first";
    // White over black averages to grey, which leaves U at 128. Had the chroma rows been turned as
    // well, the blue row would come first and this byte would exceed 128.
    EXPECT_EQ(dst.GetPlaneData(1)[0], 128) << "first chroma row: rows 0 and 1, white and black";
    EXPECT_GT(dst.GetPlaneData(1)[1 * dst.GetFormat().strideU], 128) << "second chroma row: blue";
}

TEST(LConvertRGBToYUV, ConvertersRefuseOtherFormatsAndSizes)
{
    LImageBuffer bgra = MakeImage(kPixelFormatB8G8R8A8, 4, 2);
    LImageBuffer studio = MakeImage(kPixelFormatYUV420P, 4, 4, false, 0, 0x33);
    LImageBuffer full = MakeImage(kPixelFormatYUVJ420P, 4, 2, false, 0, 0x33);
    const std::vector<uint8_t> studioBefore = Bytes(studio), fullBefore = Bytes(full);
    // The first call has the wrong height, 4 against 2, and the second a full-range destination
    // for the studio encoder. The last two have the right formats but differing heights.
    EXPECT_FALSE(LConvertB8G8R8A8ToYUV420P<LConvertRGBToYUV420PBase>(studio, bgra));
    EXPECT_FALSE(LConvertB8G8R8A8ToYUV420P<LConvertRGBToYUV420PBase>(full, bgra));
    EXPECT_FALSE(LConvertYUV420PToYUVJ420P(full, studio));
    EXPECT_FALSE(LConvertYUVJ420PToYUV420P(studio, full));
    EXPECT_EQ(Bytes(studio), studioBefore);
    EXPECT_EQ(Bytes(full), fullBefore);
}
