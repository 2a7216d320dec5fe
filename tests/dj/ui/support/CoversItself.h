#pragma once
// Whether a control's paint hides what is behind it (LPaintControl::
// CoversItself): painted over a transparent canvas and over one of opaque
// and translucent noise, for the whole control and for parts of it, every
// pixel of the part painted comes out the same.

#include "LPaintContext.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

namespace covers_itself {

using Paint = std::function<void(LPaintContext& context)>;

// The control's pixels in the area (x, y, w, h) painted over the background.
inline std::string Painted(int width, int height, int x, int y, int w, int h, bool noise, const Paint& paint,
                           GtkWidget* view)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    const int stride = cairo_image_surface_get_stride(surface);
    if (noise) {
        uint8_t* data = cairo_image_surface_get_data(surface);
        uint32_t seed = 12345;
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column) {
                seed = seed * 1664525u + 1013904223u;
                // Premultiplied: every channel at most the alpha, half of them opaque.
                const uint8_t alpha = (seed >> 31) ? 255 : uint8_t(seed >> 24);
                const uint32_t pixel = uint32_t(alpha) << 24 | uint32_t((seed >> 8) % (alpha + 1u)) << 16 |
                                       uint32_t((seed >> 16) % (alpha + 1u)) << 8 | uint32_t(seed % (alpha + 1u));
                std::memcpy(data + row * stride + column * 4, &pixel, 4);
            }
        cairo_surface_mark_dirty(surface);
    }
    cairo_t* cr = cairo_create(surface);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    cairo_translate(cr, 0.5, 0.5);
    {
        LPaintContext context(cr, view, float(x), float(y), float(w), float(h));
        paint(context);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    std::string pixels;
    const uint8_t* data = cairo_image_surface_get_data(surface);
    for (int row = y; row < y + h; ++row)
        pixels.append(reinterpret_cast<const char*>(data + row * stride + x * 4), size_t(w) * 4);
    cairo_surface_destroy(surface);
    return pixels;
}

// view, when given, is a shown view of width x height: a control that reads
// its size from the paint context finds it there, as on screen.
inline ::testing::AssertionResult PaintsOverWhatIsBehind(int width, int height, const Paint& paint,
                                                         GtkWidget* view = nullptr)
{
    const struct {
        int x, y, w, h;
    } areas[] = {
        {0, 0, width, height},
        {0, 0, width / 2, height},
        {width / 3, height / 4, width / 3 + 1, height / 2},
        {width - 1, 0, 1, height},
        {width / 2, height - 3, 5, 3},
    };
    for (const auto& a : areas) {
        if (a.w <= 0 || a.h <= 0)
            continue;
        if (Painted(width, height, a.x, a.y, a.w, a.h, false, paint, view) !=
            Painted(width, height, a.x, a.y, a.w, a.h, true, paint, view))
            return ::testing::AssertionFailure() << "what is behind shows in " << a.x << "," << a.y << " " << a.w
                                                 << "x" << a.h;
    }
    return ::testing::AssertionSuccess();
}

} // namespace covers_itself
