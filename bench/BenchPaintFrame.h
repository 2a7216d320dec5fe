#pragma once
// An off-screen frame set up as a paint control sets up its view: a Cairo
// image surface with the origin moved by half a pixel.

#include "LPaintContext.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

struct BenchPaintFrame {
    cairo_surface_t* surface;
    cairo_t* cr;

    BenchPaintFrame(int width, int height)
        : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)), cr(cairo_create(surface))
    {
        cairo_translate(cr, 0.5, 0.5);
    }
    ~BenchPaintFrame()
    {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    BenchPaintFrame(const BenchPaintFrame&) = delete;
    BenchPaintFrame& operator=(const BenchPaintFrame&) = delete;
};

// Paints control whole into a frame of width x height once per iteration.
template <class Control>
void PaintFrames(benchmark::State& state, Control& control, int width, int height)
{
    BenchPaintFrame frame(width, height);
    for (auto _ : state) {
        LPaintContext context(frame.cr, nullptr, 0, 0, float(width), float(height));
        control.Paint(context);
    }
}
