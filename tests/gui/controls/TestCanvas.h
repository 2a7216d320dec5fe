#pragma once
// A Cairo image surface set up as a paint control sets up its view: origin
// moved by half a pixel so integer coordinates are pixel centres, and a
// paint context over it. Pixels read back premultiplied, as Cairo keeps them.

#include "LPaintContext.h"

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>

struct TestCanvas {
    cairo_surface_t* surface;
    cairo_t* cr;
    std::unique_ptr<LPaintContext> context;

    TestCanvas(int width, int height)
        : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)), cr(cairo_create(surface))
    {
        cairo_translate(cr, 0.5, 0.5);
        context = std::make_unique<LPaintContext>(cr, nullptr, 0.0f, 0.0f, float(width), float(height));
    }
    ~TestCanvas()
    {
        context.reset();
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    TestCanvas(const TestCanvas&) = delete;
    TestCanvas& operator=(const TestCanvas&) = delete;

    LPaintContext& Context() { return *context; }

    // 0xAARRGGBB, premultiplied.
    uint32_t Pixel(int x, int y)
    {
        cairo_surface_flush(surface);
        const uint8_t* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
        uint32_t value;
        __builtin_memcpy(&value, row + x * 4, 4);
        return value;
    }
    int Alpha(int x, int y) { return int(Pixel(x, y) >> 24); }
    int Red(int x, int y) { return int((Pixel(x, y) >> 16) & 0xFF); }
    int Green(int x, int y) { return int((Pixel(x, y) >> 8) & 0xFF); }
    int Blue(int x, int y) { return int(Pixel(x, y) & 0xFF); }
    bool Lit(int x, int y) { return Alpha(x, y) != 0; }

    // The lit pixels of a row as a string of '#' and '.'.
    std::string Row(int y, int from, int to)
    {
        std::string s;
        for (int x = from; x <= to; ++x)
            s += Lit(x, y) ? '#' : '.';
        return s;
    }
};
