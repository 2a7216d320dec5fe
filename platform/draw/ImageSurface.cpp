/*
 * Moves pixels between plain straight-alpha rows and Cairo image surfaces, row by row, since the
 * two sides may use different strides. Create premultiplies on the way in and Read divides on the
 * way out; opaque pixels skip both and get alpha 255 instead. A surface from Create belongs to the
 * caller, who gives it back through Release.
 */
#include "ImageSurface.h"

#include "PremultipliedAlpha.h"

#include <cairo.h>
#include <cstring>

namespace {

constexpr int kBytesPerPixel = 4;

void FillRow(const uint8_t* in, uint8_t* out, int32_t width, bool opaque)
{
    std::memcpy(out, in, size_t(width) * kBytesPerPixel);
    if (opaque) {
        // Cairo ignores the fourth byte of RGB24, so whatever alpha the input had is replaced by a
        // defined value.
        for (int32_t x = 0; x < width; ++x)
            out[kBytesPerPixel * x + 3] = 255;
    } else {
        PremultipliedAlpha::PremultiplyRow(out, size_t(width));
    }
}

} // namespace

cairo_surface_t* ImageSurface::Create(const uint8_t* top, int32_t width, int32_t height, size_t stride, bool opaque)
{
    if (!top || width < 1 || height < 1)
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    // Cairo wants a flush before its pixels are touched directly and a mark_dirty afterwards, or
    // it may go on using stale contents.
    cairo_surface_flush(surface);
    uint8_t* out = cairo_image_surface_get_data(surface);
    const size_t outStride = size_t(cairo_image_surface_get_stride(surface));
    for (int32_t y = 0; y < height; ++y)
        FillRow(top + size_t(y) * stride, out + size_t(y) * outStride, width, opaque);
    cairo_surface_mark_dirty(surface);
    return surface;
}

// On false, width and height keep the values the caller gave them.
bool ImageSurface::GetSize(cairo_surface_t* surface, int32_t& width, int32_t& height)
{
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return false;
    width = cairo_image_surface_get_width(surface);
    height = cairo_image_surface_get_height(surface);
    return true;
}

bool ImageSurface::Read(cairo_surface_t* surface, uint8_t* top, size_t stride, const std::function<bool()>& rowDone)
{
    int32_t width = 0, height = 0;
    if (!top || !GetSize(surface, width, height))
        return false;
    // The extra reference lets both paths below end with the same destroy, whether source is the
    // caller's surface or a converted copy.
    cairo_surface_t* source = cairo_surface_reference(surface);
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) {
        // Other formats (A8, RGB16_565, ...) are drawn into ARGB32 first.
        cairo_surface_destroy(source);
        source = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* context = cairo_create(source);
        cairo_set_source_surface(context, surface, 0, 0);
        // SOURCE replaces the destination pixels, alpha included, instead of blending over them.
        cairo_set_operator(context, CAIRO_OPERATOR_SOURCE);
        cairo_paint(context);
        cairo_destroy(context);
        if (cairo_surface_status(source) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(source);
            return false;
        }
    }
    cairo_surface_flush(source);
    const uint8_t* in = cairo_image_surface_get_data(source);
    const size_t inStride = size_t(cairo_image_surface_get_stride(source));
    const bool opaque = cairo_image_surface_get_format(source) == CAIRO_FORMAT_RGB24;
    // The data pointer is null for a finished surface; the loop is then skipped and the result is
    // false.
    bool ok = in != nullptr;
    for (int32_t y = 0; ok && y < height; ++y) {
        uint8_t* out = top + size_t(y) * stride;
        std::memcpy(out, in + size_t(y) * inStride, size_t(width) * kBytesPerPixel);
        if (opaque) {
            for (int32_t x = 0; x < width; ++x)
                out[kBytesPerPixel * x + 3] = 255;
        } else {
            // Colour 50 at alpha 128 becomes 100; at alpha 0 the colour becomes 0.
            PremultipliedAlpha::UnpremultiplyRow(out, size_t(width));
        }
        // rowDone runs after the last row too, so a refusal there gives false although all rows
        // were copied.
        ok = !rowDone || rowDone();
    }
    cairo_surface_destroy(source);
    return ok;
}

void ImageSurface::Release(cairo_surface_t* surface)
{
    if (surface)
        cairo_surface_destroy(surface);
}
