// Off-screen painters: into a new picture and into a B8G8R8A8 buffer with
// straight alpha. Same top-left pixel rule as on screen; pixels nothing drew
// on come back byte for byte.

#include "LImageBufferPainter.h"
#include "LImagePainter.h"
#include "PremultipliedAlpha.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The brush is opaque, so a pixel it fills reads 0xFFFF0000 whatever was there before.
const LGuiSolidBrush kRedBrush(LGuiColor::FromRGB(255, 0, 0));

// Rows are copied without the padding that a stride above width * 4 leaves at their ends, so bytes
// 4 * i to 4 * i + 3 belong to pixel i. This holds only for formats of four bytes a pixel.
std::vector<uint8_t> BytesOf(const LImageBuffer& buffer)
{
    std::vector<uint8_t> bytes;
    for (int32_t y = 0; y < buffer.GetHeight(); ++y) {
        const uint8_t* row = buffer.GetPlaneData(0) + size_t(y) * buffer.GetStride();
        bytes.insert(bytes.end(), row, row + size_t(buffer.GetWidth()) * 4);
    }
    return bytes;
}

// Takes width * height values, row by row. On a little-endian machine a value written 0xAARRGGBB
// lies in memory as blue, green, red, alpha, which is the buffer's order. ASSERT_TRUE returns from
// this helper only, and needs it to return void.
void FillBuffer(LImageBuffer& buffer, int32_t width, int32_t height, const std::vector<uint32_t>& bgra)
{
    buffer.Create(kPixelFormatB8G8R8A8, width, height);
    ASSERT_TRUE(buffer.IsValid());
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(buffer.GetPlaneData(0) + size_t(y) * buffer.GetStride(), &bgra[size_t(y * width)],
                    size_t(width) * 4);
}

TEST(ImagePainter, FillingTheFirstPixelColoursTheTopLeftPixelInBothPainters)
{
    LGuiImage picture;
    {
        LImagePainter painter(picture, 4, 3);
        LPaintSurface::FillRect(painter.GetContext(), kRedBrush, 0, 0, 1, 1);
    }
    ASSERT_FALSE(picture.IsEmpty());
    EXPECT_EQ(picture.GetWidth(), 4);
    EXPECT_EQ(picture.GetHeight(), 3);
    cairo_surface_t* surface = picture.GetSurface();
    const uint8_t* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            // Cairo stores a pixel as one native 32-bit value, alpha in the top byte. Copying it
            // out avoids reading the bytes through a pointer of another type.
            uint32_t p;
            std::memcpy(&p, data + y * stride + x * 4, 4);
            EXPECT_EQ(p, x == 0 && y == 0 ? 0xFFFF0000u : 0u) << x << "," << y;
        }

    LImageBuffer buffer;
    FillBuffer(buffer, 4, 3, std::vector<uint32_t>(12, 0));
    {
        LImageBufferPainter painter(buffer);
        LPaintSurface::FillRect(painter.GetContext(), kRedBrush, 0, 0, 1, 1);
    }
    const std::vector<uint8_t> bytes = BytesOf(buffer);
    EXPECT_EQ(bytes[0], 0);   // blue
    EXPECT_EQ(bytes[1], 0);   // green
    EXPECT_EQ(bytes[2], 255); // red
    EXPECT_EQ(bytes[3], 255); // alpha
    for (size_t i = 4; i < bytes.size(); ++i)
        EXPECT_EQ(bytes[i], 0) << "byte " << i;
}

// The first pixel shows the loss: at alpha 3 its red of 200 premultiplies to about 2, and 2 * 255
// / 3 comes back as 170. A painter that converted the whole buffer both ways would therefore
// change pixels nobody drew on.
TEST(ImagePainter, BufferPainterLeavesUntouchedPixelsByteForByte)
{
    // Faint pixels lose their colour when premultiplied: only the exact bytes
    // coming back show that nothing was rounded.
    const std::vector<uint32_t> pixels = {0x03C86432, 0x80FF0000, 0x01FFFFFF, 0xFF102030};
    for (bool drawOnOne : {false, true}) {
        LImageBuffer buffer;
        FillBuffer(buffer, 2, 2, pixels);
        const std::vector<uint8_t> before = BytesOf(buffer);
        {
            LImageBufferPainter painter(buffer);
            ASSERT_NE(painter.GetContext().pContext, nullptr);
            if (drawOnOne)
                LPaintSurface::FillRect(painter.GetContext(), kRedBrush, 1, 1, 1, 1);
        }
        const std::vector<uint8_t> after = BytesOf(buffer);
        const size_t compared = drawOnOne ? 12 : 16; // the last pixel is the one drawn on
        EXPECT_EQ(std::memcmp(before.data(), after.data(), compared), 0) << "drawn on one: " << drawOnOne;
        if (drawOnOne) {
            // Byte 14 is the red of the fourth pixel: 3 * 4 + 2.
            EXPECT_EQ(after[14], 255);
        }
    }
}

// The painter's result is held against the same drawing done by cairo on one pixel. For
// half-transparent blue, 0x800000FF, the red at alpha 128 gives an alpha of about 192, a red of
// 128 * 255 / 192 = 170 and a blue of 64 * 255 / 192 = 85.
TEST(ImagePainter, DrawingOverStraightAlphaMatchesCairoOver)
{
    struct Case {
        uint32_t under; // straight 0xAARRGGBB
    };
    // The pixels underneath run from opaque to fully transparent. The transparent one matters
    // because converting back to straight alpha divides by the alpha.
    for (const Case c : {Case{0x800000FF}, {0x4020C040}, {0xFF00FF00}, {0x00000000}, {0x10FFFFFF}}) {
        LImageBuffer buffer;
        FillBuffer(buffer, 1, 1, {c.under});
        {
            LImageBufferPainter painter(buffer);
            LPaintSurface::FillRect(painter.GetContext(), LGuiBrush(kBrushSolid, LGuiColorAlpha::FromRGBA(255, 0, 0, 128)),
                                    0, 0, 1, 1);
        }
        // Cairo's own result: premultiply, paint OVER, divide again.
        uint8_t expected[4];
        std::memcpy(expected, &c.under, 4);
        PremultipliedAlpha::PremultiplyRow(expected, 1);
        // Cairo's ARGB32 holds premultiplied colour, hence the conversion before and after. The
        // surface draws straight into expected, so it is flushed and destroyed before those bytes
        // are read.
        cairo_surface_t* one = cairo_image_surface_create_for_data(expected, CAIRO_FORMAT_ARGB32, 1, 1, 4);
        cairo_t* cr = cairo_create(one);
        cairo_set_source_rgba(cr, 1, 0, 0, 128 / 255.0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(one);
        cairo_surface_destroy(one);
        PremultipliedAlpha::UnpremultiplyRow(expected, 1);
        const std::vector<uint8_t> got = BytesOf(buffer);
        // The conversions to and from premultiplied colour round, so each byte may be off by one.
        for (int i = 0; i < 4; ++i)
            EXPECT_LE(std::abs(int(got[size_t(i)]) - int(expected[i])), 1) << std::hex << c.under << " byte " << i;
    }
}

TEST(ImagePainter, BufferPainterRefusesOtherFormatsAndLeavesThemAlone)
{
    LImageBuffer rgb;
    rgb.Create(kPixelFormatB8G8R8, 3, 2);
    ASSERT_TRUE(rgb.IsValid());
    // The fill covers the row padding as well, so the check below also catches a write past the
    // end of a row.
    std::memset(rgb.GetPlaneData(0), 0x5A, size_t(rgb.GetStride()) * 2);
    LImageBuffer empty;
    // A refused buffer gives a painter whose context is null, and FillRect on such a context must
    // do nothing. The empty buffer must not be created by the attempt either.
    for (LImageBuffer* buffer : {&rgb, &empty}) {
        LImageBufferPainter painter(*buffer);
        EXPECT_EQ(painter.GetContext().pContext, nullptr);
        LPaintSurface::FillRect(painter.GetContext(), kRedBrush, 0, 0, 3, 2);
    }
    for (uint32_t i = 0; i < rgb.GetStride() * 2; ++i)
        ASSERT_EQ(rgb.GetPlaneData(0)[i], 0x5A) << "byte " << i;
    EXPECT_FALSE(empty.IsValid());
}

TEST(ImagePainter, ImagePainterReplacesThePictureAndNeedsASize)
{
    LGuiImage picture;
    {
        LImagePainter painter(picture, 5, 5);
    }
    ASSERT_FALSE(picture.IsEmpty());
    // The picture starts out as a valid 5 by 5, so finding it empty afterwards shows that a
    // painter without a usable size still discards the old picture. 100000 is beyond the largest
    // side cairo allows for an image, so that case fails although both numbers are positive.
    for (auto [w, h] : {std::pair{0, 5}, {5, 0}, {-3, 4}, {100000, 100000}}) {
        LImagePainter painter(picture, w, h);
        EXPECT_EQ(painter.GetContext().pContext, nullptr) << w << "x" << h;
        LPaintSurface::FillRect(painter.GetContext(), kRedBrush, 0, 0, 1, 1);
    }
    EXPECT_TRUE(picture.IsEmpty());
}

TEST(ImagePainter, BufferPainterRecordsItsBaseTransform)
{
    LImageBuffer buffer;
    FillBuffer(buffer, 3, 3, std::vector<uint32_t>(9, 0));
    LImageBufferPainter painter(buffer);
    // The scale is 1 and the offset half a pixel, which puts whole coordinates on pixel centres: 0
    // maps to 0.5 and 2 to 2.5. The client area still reports the buffer's own size.
    const LAffineTransform& t = painter.GetContext().mBaseTransform;
    EXPECT_FLOAT_EQ(t.a, 1);
    EXPECT_FLOAT_EQ(t.d, 1);
    EXPECT_FLOAT_EQ(t.tx, 0.5f);
    EXPECT_FLOAT_EQ(t.ty, 0.5f);
    int width = 0, height = 0;
    painter.GetContext().GetClientAreaDimensions(width, height);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 3);
}

} // namespace
