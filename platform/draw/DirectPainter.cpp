/*
 * Lends the caller's pixel rows to Cairo for the painter's lifetime. The constructor checks the
 * layout, saves a copy of the straight pixels, premultiplies the rows and opens a context on them;
 * the destructor closes Cairo first and then converts the rows back. A set pSurface means the rows
 * were converted, a set pContext that drawing is possible.
 */
#include "DirectPainter.h"

#include "PremultipliedAlpha.h"

#include <cairo.h>

#include <cstring>
#include <new>

namespace {

constexpr double kPixelCentre = 0.5;
constexpr int kCairoStrideAlignment = 4;

} // namespace

DirectPainter::DirectPainter(uint8_t* top, int32_t width, int32_t height, size_t stride)
    : pTop(top), iWidth(width), iHeight(height), iStride(stride)
{
    // Returning here leaves pSurface null, so the destructor does not convert rows that were never
    // premultiplied.
    if (!top || width < 1 || height < 1 || stride % kCairoStrideAlignment != 0 || stride < size_t(width) * 4)
        return;
    const size_t rowBytes = size_t(width) * 4;
    pOriginal.reset(new (std::nothrow) uint8_t[rowBytes * size_t(height)]);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = top + size_t(y) * stride;
        if (pOriginal)
            std::memcpy(pOriginal.get() + rowBytes * size_t(y), row, rowBytes);
        PremultipliedAlpha::PremultiplyRow(row, size_t(width));
    }
    pSurface = cairo_image_surface_create_for_data(top, CAIRO_FORMAT_ARGB32, width, height, int(stride));
    pContext = cairo_create(pSurface);
    // pSurface stays set although nothing can be drawn: the rows are premultiplied by now, and the
    // destructor turns them back only when it finds a surface.
    if (cairo_status(pContext) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(pContext);
        pContext = nullptr;
        return;
    }
    // Integer 3 now lands on 3.5, the centre of the fourth pixel.
    cairo_translate(pContext, kPixelCentre, kPixelCentre);
    cairo_set_antialias(pContext, CAIRO_ANTIALIAS_NONE);
}

DirectPainter::~DirectPainter()
{
    if (pContext)
        cairo_destroy(pContext);
    if (!pSurface)
        return;
    cairo_surface_flush(pSurface);
    cairo_surface_destroy(pSurface);
    const size_t rowBytes = size_t(iWidth) * 4;
    for (int32_t y = 0; y < iHeight; ++y) {
        uint8_t* row = pTop + size_t(y) * iStride;
        // The copy matters for faint pixels: colour 200 at alpha 3 premultiplies to 2, which
        // divides back to 170, not 200.
        if (pOriginal)
            PremultipliedAlpha::RestoreRow(row, pOriginal.get() + rowBytes * size_t(y), size_t(iWidth));
        else
            PremultipliedAlpha::UnpremultiplyRow(row, size_t(iWidth));
    }
}

void DirectPainter::DrawImage(cairo_surface_t* image, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!pContext || !image || width < 1 || height < 1 || cairo_surface_get_type(image) != CAIRO_SURFACE_TYPE_IMAGE)
        return;
    const int32_t imageWidth = cairo_image_surface_get_width(image);
    const int32_t imageHeight = cairo_image_surface_get_height(image);
    if (imageWidth < 1 || imageHeight < 1)
        return;
    cairo_save(pContext);
    cairo_identity_matrix(pContext); // pixel corners, not centres
    cairo_translate(pContext, x, y);
    cairo_scale(pContext, double(width) / imageWidth, double(height) / imageHeight);
    // Set after the scaling, because Cairo fixes the source to the matrix in force now; the
    // rectangle below is therefore in image pixels too.
    cairo_set_source_surface(pContext, image, 0, 0);
    cairo_rectangle(pContext, 0, 0, imageWidth, imageHeight);
    cairo_fill(pContext);
    cairo_restore(pContext);
}
