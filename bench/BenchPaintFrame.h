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

// The bare-Cairo peers of the curve editors: their background ramp over the
// whole frame, the grid's pen, and the labels' font.
inline void PaintEditorRamp(cairo_t* cr, int height)
{
    cairo_pattern_t* ramp = cairo_pattern_create_linear(0, 0, 0, height);
    cairo_pattern_add_color_stop_rgb(ramp, 0, 58 / 255.0, 81 / 255.0, 87 / 255.0);
    cairo_pattern_add_color_stop_rgb(ramp, 1, 122 / 255.0, 158 / 255.0, 167 / 255.0);
    cairo_set_source(cr, ramp);
    cairo_paint(cr);
    cairo_pattern_destroy(ramp);
}

inline void SetEditorGridPen(cairo_t* cr)
{
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgb(cr, 125 / 255.0, 160 / 255.0, 170 / 255.0);
}

inline void SetEditorLabelFont(cairo_t* cr)
{
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 11);
    cairo_set_source_rgb(cr, 1, 1, 1);
}
