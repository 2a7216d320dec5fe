// The bridge between image buffers and Cairo image surfaces, and the painter
// that draws into a buffer: straight alpha on the buffer side both ways.

#include "LPlatformImageReader.h"
#include "LImageBufferPainterDirect.h"
#include "LImageCodec.h"
#include "support/ImageBytes.h"
#include "support/RecordingJob.h"
#include "TempPath.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Builds a buffer of one colour, turns it into a Cairo surface and reads it back. Cairo stores
// colour multiplied by alpha, so a half transparent red of 200 becomes 100 at alpha 128 and
// returns as 199, which is why the comparison allows a difference of one.
TEST(ImageBridge, PixelsSurviveTheTripThroughASurface)
{
    struct Case {
        const char* what;
        pixelformat_t code;
        bool skipAlpha;
        // Both colours are 0xAARRGGBB with straight alpha. At alpha 0x10 a stored step is worth
        // about 16 levels, so the faint case uses channels near multiples of that: 0xF0 is stored
        // as 15 and returns as 239.
        uint32_t in, out;
    };
    const Case cases[] = {
        {"opaque", kPixelFormatB8G8R8A8, false, 0xFF102030, 0xFF102030},
        {"half transparent", kPixelFormatB8G8R8A8, false, 0x80C86432, 0x80C86432},
        {"nearly transparent", kPixelFormatB8G8R8A8, false, 0x10F0A050, 0x10F0A050},
        {"transparent keeps no colour", kPixelFormatB8G8R8A8, false, 0x00FFFFFF, 0x00000000},
        {"alpha skipped", kPixelFormatB8G8R8A8, true, 0x20112233, 0xFF112233},
        {"B8G8R8 is opaque", kPixelFormatB8G8R8, false, 0xFF445566, 0xFF445566},
    };
    const LPlatformImageReader reader;
    for (const Case& c : cases) {
        LImageBuffer image;
        FillBuffer(image, c.code, 3, 2, ARGBPixels(6, c.in));
        cairo_surface_t* surface = reader.CreateImageRefFromImageBuffer(image, c.skipAlpha);
        ASSERT_NE(surface, nullptr) << c.what;
        LImageBuffer back;
        RecordingJob job;
        ASSERT_EQ(reader.GetImageBufferFromImageRef(job, back, surface), kProcessDone) << c.what;
        ImageSurface::Release(surface);
        ASSERT_EQ(back.GetCode(), kPixelFormatB8G8R8A8);
        for (uint32_t p : PixelsOf(back)) {
            // The bytes are widened to int before subtracting, since an unsigned difference would
            // wrap when the result is one too low.
            for (int shift : {0, 8, 16, 24}) // premultiplied storage rounds by at most 1
                EXPECT_LE(std::abs(int((p >> shift) & 0xFF) - int((c.out >> shift) & 0xFF)), 1) << c.what;
        }
    }
}

TEST(ImageBridge, BottomUpBuffersBecomeUprightImages)
{
    LImageBuffer image;
    FillBuffer(image, kPixelFormatB8G8R8, 2, 3, {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004, 0xFF000005, 0xFF000006});
    LImageBuffer flipped;
    flipped.Create(kPixelFormatB8G8R8, 2, 3);
    // The flag is set before any row is written, so the loop addresses rows by their place on
    // screen while the storage runs the other way.
    flipped.SetBottomUp(true);
    for (int32_t y = 0; y < 3; ++y)
        std::copy_n(image.GetScreenRow(y), 6, flipped.GetScreenRow(y));
    const LPlatformImageReader reader;
    cairo_surface_t* surface = reader.CreateImageRefFromImageBuffer(flipped, false);
    ASSERT_NE(surface, nullptr);
    LImageBuffer back;
    RecordingJob job;
    ASSERT_EQ(reader.GetImageBufferFromImageRef(job, back, surface), kProcessDone);
    ImageSurface::Release(surface);
    EXPECT_EQ(RGBOf(back), RGBOf(image));
}

TEST(ImageBridge, RefusesWhatItCannotConvert)
{
    const LPlatformImageReader reader;
    for (pixelformat_t code : {kPixelFormatB5G6R5, kPixelFormatB5G5R5A1, kPixelFormatR8G8B8A8, kPixelFormatI8}) {
        LImageBuffer image;
        image.Create(code, 2, 2);
        EXPECT_EQ(reader.CreateImageRefFromImageBuffer(image, false), nullptr) << code;
    }
    EXPECT_EQ(reader.CreateImageRefFromImageBuffer(LImageBuffer(), false), nullptr);
    LImageBuffer buffer;
    RecordingJob job;
    EXPECT_EQ(reader.GetImageBufferFromImageRef(job, buffer, nullptr), kProcessFailed);

    // Stops between rows.
    LImageBuffer image;
    FillBuffer(image, kPixelFormatB8G8R8A8, 4, 4, PatternPixels(4, 4, true));
    cairo_surface_t* surface = reader.CreateImageRefFromImageBuffer(image, false);
    // A stop is reported as kProcessStopped and not kProcessFailed, so a caller can tell a
    // cancelled job from a surface that cannot be read.
    RecordingJob stopping(2);
    EXPECT_EQ(reader.GetImageBufferFromImageRef(stopping, buffer, surface), kProcessStopped);
    ImageSurface::Release(surface);
}

TEST(ImageBridge, LoadsFilesButNotBMPOrTGA)
{
    const LPlatformImageReader reader;
    // These two are refused by name: the file is never opened (it does not exist).
    EXPECT_EQ(reader.LoadImageRefFromFile("/nonexistent/picture.BMP"), nullptr);
    EXPECT_EQ(reader.LoadImageRefFromFile("/nonexistent/picture.tga"), nullptr);
    EXPECT_EQ(reader.LoadImageRefFromFile("/nonexistent/picture.png"), nullptr);

    LImageBuffer image;
    FillBuffer(image, kPixelFormatB8G8R8A8, 5, 4, PatternPixels(5, 4, true));
    const std::string png = SaveBytes(image, LImage::kEncodingPNG);
    // mkstemp overwrites the end of the pattern in place, so path names the real file afterwards.
    // That name ends in random characters and not in .png, so the loader gets no help from an
    // extension.
    std::string path = testsupport::TempPattern("vorn-bridge");
    const int fd = ::mkstemp(path.data());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, png.data(), png.size()), ssize_t(png.size()));
    ::close(fd);
    cairo_surface_t* surface = reader.LoadImageRefFromFile(path.c_str());
    // The file is removed before the assertion, which returns from the test when it fails and
    // would leave the file behind.
    std::remove(path.c_str());
    ASSERT_NE(surface, nullptr);
    int32_t width = 0, height = 0;
    ASSERT_TRUE(ImageSurface::GetSize(surface, width, height));
    EXPECT_EQ(width, 5);
    EXPECT_EQ(height, 4);
    ImageSurface::Release(surface);
}

TEST(ImageBufferPainter, DrawsWithStraightAlpha)
{
    LImageBuffer buffer;
    FillBuffer(buffer, kPixelFormatB8G8R8A8, 4, 4, ARGBPixels(16, 0x00000000));
    {
        // The inner block ends the painter's life before the buffer is read; the results count
        // only once its destructor has run.
        LImageBufferPainterDirect painter(buffer);
        cairo_t* context = painter.GetContext();
        ASSERT_NE(context, nullptr);
        cairo_set_source_rgba(context, 1.0, 0.5, 0.0, 0.5);
        // Whole coordinates are pixel centres here, so x from -0.5 to 1.5 and y from -0.5 to 0.5
        // cover two pixels completely. Edges on whole numbers would cut pixels in half and blend
        // them through antialiasing.
        cairo_rectangle(context, -0.5, -0.5, 2, 1); // pixels (0, 0) and (1, 0)
        cairo_fill(context);
    }
    // The source (1, 0.5, 0) at alpha 0.5 is expected as 0x80FF8000; premultiplied bytes left in
    // the buffer would read 0x80804000.
    const ARGBPixels pixels = PixelsOf(buffer);
    // Straight alpha: the colour at full strength, not darkened by its alpha.
    for (int shift : {0, 8, 16, 24})
        EXPECT_LE(std::abs(int((pixels[0] >> shift) & 0xFF) - int((0x80FF8000u >> shift) & 0xFF)), 1) << shift;
    EXPECT_EQ(pixels[1], pixels[0]);
    EXPECT_EQ(pixels[2], 0u);
    EXPECT_EQ(pixels[4], 0u) << "y grows from the first row";
}

TEST(ImageBufferPainter, LeavesOtherFormatsAndUntouchedPixelsAlone)
{
    LImageBuffer rgb;
    FillBuffer(rgb, kPixelFormatB8G8R8, 3, 3, PatternPixels(3, 3));
    const ARGBPixels before = PixelsOf(rgb);
    {
        LImageBufferPainterDirect painter(rgb);
        // B8G8R8 gets no context, so a caller has to check for null before drawing; destroying
        // such a painter must leave the buffer as it was.
        EXPECT_EQ(painter.GetContext(), nullptr);
    }
    EXPECT_EQ(PixelsOf(rgb), before);

    // A painter that draws nothing gives back the same straight pixels,
    // faint ones included, whose colour premultiplying would lose.
    LImageBuffer image;
    FillBuffer(image, kPixelFormatB8G8R8A8, 8, 8, PatternPixels(8, 8, true));
    const ARGBPixels original = PixelsOf(image);
    { LImageBufferPainterDirect painter(image); }
    EXPECT_EQ(PixelsOf(image), original);

    // Drawing on one pixel leaves a faint neighbour exact (alpha 3, red 50,
    // green 100, blue 200 came back as 85, 85, 170 when the whole buffer was
    // premultiplied and divided again).
    LImageBuffer faint;
    // At alpha 3 only four stored levels exist per channel: 50 * 3 / 255 rounds to 1, which
    // divides back to 85.
    FillBuffer(faint, kPixelFormatB8G8R8A8, 3, 1, ARGBPixels(3, 0x033264C8u));
    {
        LImageBufferPainterDirect painter(faint);
        cairo_t* context = painter.GetContext();
        ASSERT_NE(context, nullptr);
        cairo_set_source_rgba(context, 0.0, 1.0, 0.0, 1.0);
        cairo_rectangle(context, 1.5, -0.5, 1, 1); // pixel (2, 0)
        cairo_fill(context);
    }
    EXPECT_EQ(PixelsOf(faint), (ARGBPixels{0x033264C8u, 0x033264C8u, 0xFF00FF00u}));
}

TEST(ImageBufferPainter, PaintsAnImageIntoABuffer)
{
    LImageBuffer image;
    FillBuffer(image, kPixelFormatB8G8R8A8, 3, 2, PatternPixels(3, 2));
    const LPlatformImageReader reader;
    cairo_surface_t* surface = reader.CreateImageRefFromImageBuffer(image, false);
    LImageBuffer target;
    // The target starts fully transparent, so the colours found in it later can only have come
    // from the surface.
    FillBuffer(target, kPixelFormatB8G8R8A8, 3, 2, ARGBPixels(6, 0));
    reader.PaintImageToBGRAImageBuffer(target, surface);
    ImageSurface::Release(surface);
    EXPECT_EQ(PixelsOf(target), PixelsOf(image));
}

} // namespace
