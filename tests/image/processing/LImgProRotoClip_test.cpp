// Turning and clipping: quarter turns of the 4 x 3 fixture, crop and pad
// rectangles, the blank image for rectangles that miss, odd sizes in every
// pixel size, planar frames and the blank colours.
#include "LCreateBlankImage.h"
#include "LImgProRotoClip.h"
#include "LImgProRotoClipYUV420P.h"
#include "PixelTestImages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pixeltest;

namespace {

// Each pixel's first two bytes name it: x, then y; the rest are 0xA0.
LImageBuffer Named(pixelformat_t code, int w, int h, bool bottomUp = false)
{
    // 0x5A fills the buffer first, so bytes outside the pixels keep a value that the naming below
    // does not use.
    LImageBuffer image = MakeImage(code, w, h, bottomUp, 2, 0x5A);
    const int size = LPixelFormatBytesPerStep(code);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The 0xA0 tail goes in before the coordinates because the loop covers the whole
            // pixel. It also keeps pixel (0, 0) from being all zero, so Names can tell it from
            // padding. In B8G8R8A8, pixel (3, 1) becomes 03 01 A0 A0.
            uint8_t* p = Pixel(image, x, y);
            for (int i = 0; i < size; ++i)
                p[i] = 0xA0;
            p[0] = uint8_t(x);
            // One-byte formats have room for x alone; writing y there would spill into the next
            // pixel.
            if (size > 1)
                p[1] = uint8_t(y);
        }
    return image;
}

// "xy" names of every pixel, rows joined by " / "; "--" for zero pixels.
std::string Names(LImageBuffer& image)
{
    // Names reads p[0] and p[1] of each pixel, so the format needs at least two bytes per pixel.
    const int size = LPixelFormatBytesPerStep(image.GetCode());
    std::string text;
    for (int y = 0; y < image.GetHeight(); ++y) {
        if (y)
            text += " / ";
        for (int x = 0; x < image.GetWidth(); ++x) {
            const uint8_t* p = Pixel(image, x, y);
            bool zero = true;
            // A pixel counts as zero only if its last bytes are zero too. 00 00 A0 A0 prints as
            // "00", while 00 00 00 00 prints as "--".
            for (int i = 0; i < size; ++i)
                zero = zero && p[i] == 0;
            if (x)
                text += " ";
            // The two numbers are joined without a separator, so a name is unambiguous only while
            // both coordinates stay below 10. The fixtures passed here are at most 7 pixels a
            // side.
            text += zero ? "--" : std::to_string(p[0]) + std::to_string(p[1]);
        }
    }
    return text;
}

// Runs one turn and returns the result as text. The destination takes its size from the rectangle
// and its format from the source, so callers vary just the angle, the rectangle and the row order.
std::string Turn(LImageBuffer& src, int angle, LRectangle r, bool bottomUp = false)
{
    // With a prefill of 0xEE, a pixel that the call skips prints as "238238" and cannot pass for
    // an image pixel or for zero padding.
    LImageBuffer dst = MakeImage(src.GetCode(), r.Width(), r.Height(), bottomUp, 1, 0xEE);
    EXPECT_EQ(RotateClipBuffer(dst, src, angle, LPixelFormatBytesPerStep(src.GetCode()), r.left, r.top, r.right,
                               r.bottom),
              0);
    return Names(dst);
}

} // namespace

TEST(LImgProRotoClip, QuarterTurnsOfTheFourByThreeImage)
{
    // The rectangle is given in the coordinates of the turned image, so its sides swap to 3 x 4
    // for 90 and 270 degrees.
    struct Case {
        int angle;
        LRectangle rect;
        const char* rows;
    };
    // The turns are clockwise. At 90 degrees output (x, y) comes from source (y, 2 - x), so the
    // first row reads the left column upwards: 02 01 00. At 270 degrees it comes from (3 - y, x),
    // which gives 30 31 32.
    const Case cases[] = {
        {0, {0, 0, 4, 3}, "00 10 20 30 / 01 11 21 31 / 02 12 22 32"},
        {90, {0, 0, 3, 4}, "02 01 00 / 12 11 10 / 22 21 20 / 32 31 30"},
        {180, {0, 0, 4, 3}, "32 22 12 02 / 31 21 11 01 / 30 20 10 00"},
        {270, {0, 0, 3, 4}, "30 31 32 / 20 21 22 / 10 11 12 / 00 01 02"},
    };
    // The expected rows are the same for the four pairings of row order, because names follow
    // positions as seen on screen and not the order of rows in memory.
    for (bool srcBottomUp : {false, true})
        for (bool dstBottomUp : {false, true}) {
            LImageBuffer src = Named(kPixelFormatB8G8R8A8, 4, 3, srcBottomUp);
            for (const Case& c : cases)
                EXPECT_EQ(Turn(src, c.angle, c.rect, dstBottomUp), c.rows) << c.angle;
        }
}

// Parts of the rectangle outside the image become zero bytes, alpha included, and the rest keeps
// its place relative to the rectangle's corner.
TEST(LImgProRotoClip, RectanglesCropAndPad)
{
    struct Case {
        int w, h, angle;
        LRectangle rect;
        const char* rows;
    };
    // The first rectangle starts at (-2, -1), so image pixel 00 lands at output (2, 1), after two
    // blank columns and one blank row. In the 90 degree case the turned 4 x 7 image is 7 x 4, and
    // position (5, 0) reads source (0, 6 - 5), which is 01. In the 270 degree case position (0, 2)
    // reads source (3 - 2, 0), which is 10.
    const Case cases[] = {
        {5, 4, 0, {-2, -1, 3, 5},
         "-- -- -- -- -- / -- -- 00 10 20 / -- -- 01 11 21 / -- -- 02 12 22 / -- -- 03 13 23 / -- -- -- -- --"},
        {5, 4, 0, {2, 2, 8, 7},
         "22 32 42 -- -- -- / 23 33 43 -- -- -- / -- -- -- -- -- -- / -- -- -- -- -- -- / -- -- -- -- -- --"},
        {5, 4, 0, {-3, 0, 0, 2}, "-- -- -- / -- -- --"}, // touches the image's edge: zero bytes
        {5, 4, 0, {0, 4, 3, 6}, "-- -- -- / -- -- --"},
        {4, 7, 90, {5, 0, 7, 2}, "01 00 / 11 10"},
        {4, 7, 270, {-1, 2, 2, 4}, "-- 10 11 / -- 00 01"},
    };
    for (const Case& c : cases) {
        LImageBuffer src = Named(kPixelFormatB8G8R8A8, c.w, c.h);
        EXPECT_EQ(Turn(src, c.angle, c.rect), c.rows) << c.rect.left << "," << c.rect.top;
    }
}

TEST(LImgProRotoClip, RectangleMissingTheImageGivesOpaqueBlack)
{
    // The first rectangle ends at x = -1, one column short of the image. The one ending at x = 0
    // in the crop test gave zero bytes instead, so the two outcomes differ in alpha: 255 here, 0
    // there.
    const LRectangle misses[] = {{-3, 0, -1, 2}, {0, -5, 2, -1}, {5, 0, 7, 2}, {0, 5, 2, 7}};
    for (const LRectangle& r : misses) {
        LImageBuffer src = Named(kPixelFormatB8G8R8A8, 5, 4);
        // The 0xEE prefill matches neither the black channels nor the alpha of 255, so a
        // destination left unwritten fails the check.
        LImageBuffer dst = MakeImage(kPixelFormatB8G8R8A8, r.Width(), r.Height(), false, 0, 0xEE);
        RotateClipBuffer(dst, src, 0, 4, r.left, r.top, r.right, r.bottom);
        for (int y = 0; y < dst.GetHeight(); ++y)
            for (int x = 0; x < dst.GetWidth(); ++x) {
                const uint8_t* p = Pixel(dst, x, y);
                // Alpha has to be 255: four zero bytes would be the padding of a partly covered
                // rectangle, not the blank image.
                EXPECT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 255) << r.left << "," << r.top;
            }
    }
}

TEST(LImgProRotoClip, OddSizedQuarterTurnsInEveryPixelSize)
{
    // One, two, three and four bytes per pixel. The 1 x 3 size adds the edge case of a single
    // column, which a quarter turn makes into a single row.
    const pixelformat_t codes[] = {kPixelFormatI8, kPixelFormatB5G6R5, kPixelFormatB8G8R8, kPixelFormatB8G8R8A8};
    for (pixelformat_t code : codes)
        for (int angle : {0, 90, 180, 270})
            for (const auto& size : {std::pair{7, 5}, std::pair{13, 9}, std::pair{1, 3}}) {
                const auto [w, h] = size;
                LImageBuffer src = MakeImage(code, w, h, false, 3);
                // The seed depends on format and angle, so a failing combination gets the same
                // pixels on the next run.
                FillRandom(src, uint32_t(code + angle));
                const bool sideways = angle == 90 || angle == 270;
                // Size of the image after the turn: 7 x 5 stays 7 x 5 at 0 and 180 degrees and
                // becomes 5 x 7 at 90 and 270.
                const int rw = sideways ? h : w, rh = sideways ? w : h;
                // A rectangle one pixel larger on every side.
                const LRectangle r{-1, -1, rw + 1, rh + 1};
                // The destination is bottom-up while the source is top-down, so this also covers
                // the change of row order in the smaller pixel formats.
                LImageBuffer dst = MakeImage(code, r.Width(), r.Height(), true, 1, 0xEE);
                const int bytes = LPixelFormatBytesPerStep(code);
                RotateClipBuffer(dst, src, angle, bytes, r.left, r.top, r.right, r.bottom);
                for (int y = 0; y < dst.GetHeight(); ++y)
                    for (int x = 0; x < dst.GetWidth(); ++x) {
                        // The rectangle starts at (-1, -1), so output (1, 1) is the turned image's
                        // pixel (0, 0).
                        const int tx = x - 1, ty = y - 1;
                        const uint8_t* out = Pixel(dst, x, y);
                        if (tx < 0 || ty < 0 || tx >= rw || ty >= rh) {
                            // The one-pixel border is zero in each byte, whatever the format. The
                            // 0xEE prefill would show a border that was skipped.
                            for (int i = 0; i < bytes; ++i)
                                ASSERT_EQ(out[i], 0);
                            continue;
                        }
                        // Works backwards from the turned position to the source pixel. For 7 x 5
                        // at 90 degrees, turned (0, 0) reads source (0, 4) and turned (4, 6) reads
                        // source (6, 0). At 270 degrees, turned (0, 0) reads source (6, 0).
                        int sx = tx, sy = ty;
                        if (angle == 90)
                            sx = ty, sy = h - 1 - tx;
                        else if (angle == 180)
                            sx = w - 1 - tx, sy = h - 1 - ty;
                        else if (angle == 270)
                            sx = w - 1 - ty, sy = tx;
                        // ASSERT ends the test at the first wrong pixel, so one bad turn does not
                        // report hundreds of others.
                        ASSERT_EQ(std::memcmp(out, Pixel(src, sx, sy), bytes), 0)
                            << "code " << code << " angle " << angle << " at " << x << "," << y;
                    }
            }
}

TEST(LImgProRotoClip, MismatchedBuffersAndOtherAnglesAreNotWritten)
{
    LImageBuffer src = Named(kPixelFormatB8G8R8A8, 4, 3);
    struct Case {
        int angle;
        unsigned long pixelSize;
        int dstW, dstH;
    };
    // In order: an angle that is no quarter turn, pixel sizes of 5 and 0 for a four-byte format,
    // and two destinations that do not fit the rectangle. The last one, 3 x 4, would suit the
    // turned image, but the rectangle passed below is 4 x 3 and the destination must match that.
    const Case cases[] = {{45, 4, 4, 3}, {0, 5, 4, 3}, {0, 0, 4, 3}, {0, 4, 3, 3}, {90, 4, 3, 4}};
    for (const Case& c : cases) {
        LImageBuffer dst = MakeImage(kPixelFormatB8G8R8A8, c.dstW, c.dstH, false, 0, 0xEE);
        // The copy is taken after the 0xEE fill, so comparing the whole buffer catches a single
        // stray write, even in a call that gives up halfway.
        const std::vector<uint8_t> before = Bytes(dst);
        RotateClipBuffer(dst, src, c.angle, c.pixelSize, 0, 0, 4, 3);
        EXPECT_EQ(Bytes(dst), before) << c.angle << " " << c.pixelSize << " " << c.dstW;
    }
    // Four bytes a pixel over a buffer whose rows hold two.
    LImageBuffer narrow = MakeImage(kPixelFormatB5G6R5, 4, 3, false, 0, 0xEE);
    const std::vector<uint8_t> before = Bytes(narrow);
    RotateClipBuffer(narrow, src, 0, 4, 0, 0, 4, 3);
    EXPECT_EQ(Bytes(narrow), before);
    LImageBuffer empty;
    // An empty destination is no error: the call returns 0, as it does for a successful turn.
    EXPECT_EQ(RotateClipBuffer(empty, src, 0, 4, 0, 0, 4, 3), 0);
}

TEST(LImgProRotoClip, AngleAndRectangleNormalisation)
{
    // Angles are reduced to 0 up to 359. 450 loses one full turn and gives 90; -450 leaves -90,
    // and adding 360 gives 270.
    const int angles[][2] = {{0, 0}, {90, 90}, {360, 0}, {450, 90}, {-90, 270}, {-360, 0}, {-450, 270}};
    for (const auto& a : angles)
        EXPECT_EQ(LImgProRotoClip::NormalizeAngle(a[0]), a[1]) << a[0];
    // Both pairs of edges are swapped, left 5 with right 1 and top 7 with bottom 2, so each has to
    // be exchanged separately.
    LRectangle r{5, 7, 1, 2};
    EXPECT_EQ(LImgProRotoClip::NormalizeRect(r), (LRectangle{1, 2, 5, 7}));
    LImgProRotoClip clip;
    clip.rect = {-2, 1, 6, 4};
    int w = 0, h = 0;
    // The size follows from the rectangle: 6 - (-2) = 8 wide and 4 - 1 = 3 high. A negative left
    // edge adds to the width.
    clip.GetOutputDimensions(w, h);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 3);
}

TEST(LImgProRotoClipYUV420P, UncoveredAreasTakeThePlaneFills)
{
    for (pixelformat_t code : {kPixelFormatYUV420P, kPixelFormatYUVJ420P}) {
        LImageBuffer src = MakeImage(code, 4, 4);
        FillYUV(src, 200, 60, 70);
        LImgProRotoClipYUV420P clip;
        // The planar tests here call InitBlankColor before ProcessImage; the fills checked below
        // depend on it.
        clip.InitBlankColor();
        clip.rect = {0, 0, 6, 6};
        LImageBuffer dst = MakeImage(code, 6, 6, false, 0, 0xEE);
        clip.ProcessImage(dst, src);
        // The 4 x 4 source covers luma 0 to 3 of the 6 x 6 output, so (3, 3) is the last copied
        // pixel and column 4 the first filled one. Here the luma fill is 16 for both codes, unlike
        // the complete miss in the next test.
        EXPECT_EQ(Luma(dst, 3, 3), 200);
        EXPECT_EQ(Luma(dst, 5, 5), 16);
        EXPECT_EQ(Luma(dst, 4, 0), 16);
        // Chroma is 3 x 3 with 2 x 2 of it covered, so (1, 1) is still image and index 2 is fill.
        EXPECT_EQ(Chroma(dst, 1, 1, 1), 60);
        EXPECT_EQ(Chroma(dst, 1, 2, 2), 128);
        EXPECT_EQ(Chroma(dst, 2, 2, 0), 128);
        EXPECT_EQ(Chroma(dst, 2, 0, 1), 70);
    }
}

TEST(LImgProRotoClipYUV420P, RectangleMissingTheImageIsBlackInTheFormatsRange)
{
    // Black is luma 16 in the limited range and 0 in the full range of YUVJ420P. Neutral chroma is
    // 128 in both.
    const std::pair<pixelformat_t, int> cases[] = {{kPixelFormatYUV420P, 16}, {kPixelFormatYUVJ420P, 0}};
    for (const auto& [code, luma] : cases) {
        // Source 0x99 and destination 0xEE differ from the expected 16, 0 and 128, so neither
        // copied nor unwritten bytes can pass.
        LImageBuffer src = MakeImage(code, 4, 4, false, 0, 0x99);
        LImgProRotoClipYUV420P clip;
        clip.InitBlankColor();
        clip.rect = {-4, 0, -2, 2};
        LImageBuffer dst = MakeImage(code, 2, 2, false, 0, 0xEE);
        clip.ProcessImage(dst, src);
        EXPECT_EQ(Luma(dst, 1, 1), luma);
        EXPECT_EQ(Chroma(dst, 1, 0, 0), 128);
        EXPECT_EQ(Chroma(dst, 2, 0, 0), 128);
    }
}

TEST(LImgProRotoClipYUV420P, OddOriginsHalveDownwardsForChroma)
{
    LImageBuffer src = MakeImage(kPixelFormatYUV420P, 8, 8);
    // Chroma values spell their position, 10 times the column plus the row, so 23 can only be
    // column 2, row 3.
    for (int cy = 0; cy < 4; ++cy)
        for (int cx = 0; cx < 4; ++cx)
            Chroma(src, 1, cx, cy) = uint8_t(10 * cx + cy);
    LImgProRotoClipYUV420P clip;
    clip.InitBlankColor();
    clip.rect = {3, 5, 7, 8}; // chroma from (1, 2)
    LImageBuffer dst = MakeImage(kPixelFormatYUV420P, 4, 3);
    clip.ProcessImage(dst, src);
    // The origin (3, 5) halves to (1, 2), so chroma (0, 0) reads 10 * 1 + 2 = 12, and (1, 1) reads
    // column 2, row 3, which is 23.
    EXPECT_EQ(Chroma(dst, 1, 0, 0), 12);
    EXPECT_EQ(Chroma(dst, 1, 1, 1), 23);
    // Negative odd origins: floor(-3 / 2) = -2.
    clip.rect = {-3, -3, 1, 0};
    LImageBuffer padded = MakeImage(kPixelFormatYUV420P, 4, 3);
    clip.ProcessImage(padded, src);
    // From -2, chroma (1, 1) falls on source (-1, -1), which is outside and takes the fill.
    // Rounding towards zero would start at -1 and read source (0, 0), whose value is 0.
    EXPECT_EQ(Chroma(padded, 1, 1, 1), 128);
    EXPECT_EQ(Chroma(padded, 1, 0, 0), 128);
}

TEST(LImgProRotoClipYUV420P, QuarterTurnOfThePlanes)
{
    LImageBuffer src = MakeImage(kPixelFormatYUV420P, 4, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            Luma(src, x, y) = uint8_t(10 * x + y);
    for (int cx = 0; cx < 2; ++cx)
        Chroma(src, 2, cx, 0) = uint8_t(cx + 1);
    LImgProRotoClipYUV420P clip;
    clip.InitBlankColor();
    clip.angle = 90;
    // The rectangle has the size of the turned frame, 2 x 4 for a 4 x 2 source.
    clip.rect = {0, 0, 2, 4};
    LImageBuffer dst = MakeImage(kPixelFormatYUV420P, 2, 4);
    clip.ProcessImage(dst, src);
    EXPECT_EQ(Luma(dst, 0, 0), 1);  // source (0, 1)
    EXPECT_EQ(Luma(dst, 1, 3), 30); // source (3, 0)
    // The 2 x 1 chroma plane turns into 1 x 2, so its second row holds source column 1, whose
    // value is 2.
    EXPECT_EQ(Chroma(dst, 2, 0, 1), 2);
}

TEST(LImgProRotoClipYUV420P, BottomUpFramesAndWrongSizesAreLeftAlone)
{
    LImgProRotoClipYUV420P clip;
    clip.InitBlankColor();
    clip.rect = {0, 0, 4, 4};
    // Only the row order is wrong here: the sizes and codes match the rectangle, so the untouched
    // destination is due to the bottom-up source.
    LImageBuffer src = MakeImage(kPixelFormatYUV420P, 4, 4, true, 0, 0x33);
    LImageBuffer dst = MakeImage(kPixelFormatYUV420P, 4, 4, false, 0, 0xEE);
    const std::vector<uint8_t> before = Bytes(dst);
    clip.ProcessImage(dst, src);
    EXPECT_EQ(Bytes(dst), before);
    LImageBuffer topDown = MakeImage(kPixelFormatYUV420P, 4, 4, false, 0, 0x33);
    // Now the source is acceptable and the destination is one column narrower than the rectangle.
    LImageBuffer small = MakeImage(kPixelFormatYUV420P, 3, 4, false, 0, 0xEE);
    const std::vector<uint8_t> smallBefore = Bytes(small);
    clip.ProcessImage(small, topDown);
    EXPECT_EQ(Bytes(small), smallBefore);
}

TEST(LCreateBlankImage, ColoursInEachFormat)
{
    // Colour channels have 16 bits and alpha has 8. The fill takes a channel's high byte, so
    // 0x1200 becomes 0x12.
    struct Case {
        pixelformat_t code;
        LGuiColorAlpha colour;
        std::vector<uint8_t> first; // leading bytes of the first plane's row
        std::vector<uint8_t> chroma; // U, V for planar codes
    };
    const LGuiColorAlpha white{0xFFFF, 0xFFFF, 0xFFFF, 255};
    const LGuiColorAlpha red{0xFF00, 0, 0, 255};
    // Red gives Y 81, U 90, V 240 in the limited range and 76, 85, 255 in the full range. A
    // YUYV422 row of three pixels is filled as two whole pairs, hence eight bytes. B8G8R8A8 stores
    // blue first, so red 0x12 comes third, and alpha is stored without scaling the colours.
    const Case cases[] = {
        {kPixelFormatYUV420P, white, {235, 235}, {128, 128}},
        {kPixelFormatYUVJ420P, white, {255, 255}, {128, 128}},
        {kPixelFormatYUV420P, red, {81, 81}, {90, 240}},
        {kPixelFormatYUVJ420P, red, {76, 76}, {85, 255}},
        {kPixelFormatYUYV422, red, {81, 90, 81, 240, 81, 90, 81, 240}, {}},
        {kPixelFormatB8G8R8A8, {0, 0, 0, 0}, {0, 0, 0, 0}, {}},
        {kPixelFormatB8G8R8A8, {0, 0, 0, 255}, {0, 0, 0, 255}, {}},
        {kPixelFormatB8G8R8, {0, 0, 0, 0}, {0, 0, 0}, {}},
        {kPixelFormatB8G8R8A8, {0x1200, 0x3400, 0x5600, 0x78}, {0x56, 0x34, 0x12, 0x78}, {}},
    };
    for (const Case& c : cases) {
        LImageBuffer image = MakeImage(c.code, 3, 3, false, 2, 0xEE);
        LCreateBlankImage(image, c.colour);
        for (int y = 0; y < 3; ++y) {
            // GetScreenRow finds the row as seen. The comparison covers just the leading bytes
            // listed in the case, one pixel for the packed BGR formats.
            const uint8_t* row = image.GetScreenRow(y);
            EXPECT_EQ(std::vector<uint8_t>(row, row + c.first.size()), c.first) << "code " << c.code;
        }
        // A 3 x 3 frame has 2 x 2 chroma planes, because the halves round up; the last column and
        // row must be filled too.
        if (!c.chroma.empty())
            for (int cy = 0; cy < 2; ++cy)
                for (int cx = 0; cx < 2; ++cx) {
                    EXPECT_EQ(Chroma(image, 1, cx, cy), c.chroma[0]);
                    EXPECT_EQ(Chroma(image, 2, cx, cy), c.chroma[1]);
                }
    }
    // Formats without a fill stay as they are.
    LImageBuffer indexed = MakeImage(kPixelFormatI8, 3, 3, false, 0, 0xEE);
    LCreateBlankImage(indexed, {0, 0, 0, 255});
    EXPECT_EQ(Bytes(indexed), std::vector<uint8_t>(Bytes(indexed).size(), 0xEE));
}
