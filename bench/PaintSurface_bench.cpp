// One deck-panel frame, 1000 x 100 pixels: 200 fills, 50 lines, 4 gradients,
// 10 paths and 2 pictures, drawn through the paint surface and the same
// drawing in bare Cairo calls. A frame must stay well under 2 ms; after the
// runs a table prints both times and their ratio (ours / peer).
#include "BenchPaintFrame.h"
#include "BenchPairs.h"
#include "LGraphicsPath.h"
#include "LGuiBrush.h"
#include "LImagePainter.h"
#include "LPaintSurface.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>

namespace {

// Times one fixed scene drawn by two routines that must stay in step: DrawOurs goes through the
// library's paint calls and DrawBare issues Cairo calls directly. Both take their loop counts and
// colours from the same constants and Shade, so a change to the scene has to be made in both. Each
// benchmark creates its frame and picture before the loop, so only drawing and the closing flush
// are timed.
constexpr int kWidth = 1000, kHeight = 100;
constexpr int kFills = 200, kLines = 50, kPaths = 10;

// The modulo keeps results within 40 to 239, so the cast never truncates for the small indexes
// used here; i = 6 gives 222 % 200 + 40 = 62.
uint8_t Shade(int i)
{
    return uint8_t(40 + (i * 37) % 200);
}

LGuiImage MakePicture()
{
    LGuiImage picture;
    LImagePainter painter(picture, 64, 64);
    // Eight stripes, each 8 wide, cover the 64-pixel width exactly.
    for (int i = 0; i < 8; ++i)
        LPaintSurface::FillRect(painter.GetContext(), LGuiSolidBrush(LGuiColor::FromRGB(Shade(i), 90, 200)), i * 8, 0,
                                8, 64);
    return picture;
}

void DrawOurs(LPaintContext& context, const LGuiImage& picture)
{
    // Twenty columns of 50 by ten rows of 10 tile the whole frame, with a gap of 2 between blocks;
    // i = 199 lands at (950, 90).
    for (int i = 0; i < kFills; ++i)
        LPaintSurface::FillRect(context, LGuiSolidBrush(LGuiColor::FromRGB(Shade(i), Shade(i + 1), Shade(i + 2))),
                                (i % 20) * 50, (i / 20) * 10, 48, 8);
    LGuiPen pen;
    pen.mColour = LGuiColor::FromRGB(220, 220, 220);
    for (int i = 0; i < kLines; ++i)
        LPaintSurface::DrawLine(context, pen, i * 20, 0, i * 20 + 10, 99);
    for (int i = 0; i < 4; ++i)
        LPaintSurface::FillRect(context,
                                LGuiBrushGradientLinear(float(i * 250), 0, float(i * 250), 30,
                                                        LGuiColorAlpha::FromRGBA(30, 30, 30),
                                                        LGuiColorAlpha::FromRGBA(120, 130, 150)),
                                i * 250, 0, 240, 30);
    for (int i = 0; i < kPaths; ++i) {
        LGraphicsPath knob;
        // The arc is given as a bounding box: corner (40, 40) and size 40 for i = 0 match
        // DrawBare's centre (60, 60) and radius 20.
        knob.AddArc(float(40 + i * 90), 40, 40, 40, 0, 360);
        knob.AddClose();
        LPaintSurface::FillPath(context, LGuiColor::FromRGB(60, 60, 70), knob);
        LPaintSurface::DrawPath(context, LGuiColor::FromRGB(200, 200, 210), knob, 1.5f);
    }
    picture.Draw(context, 900, 10, 64, 64);
    picture.Draw(context, 820, 20, 48, 48);
}

void SetRGB(cairo_t* cr, int r, int g, int b)
{
    cairo_set_source_rgb(cr, r / 255.0, g / 255.0, b / 255.0);
}

void DrawBare(cairo_t* cr, cairo_surface_t* picture)
{
    for (int i = 0; i < kFills; ++i) {
        // Rectangles and pictures are shifted by half a unit here, unlike the lines and arcs; i =
        // 21 starts at (49.5, 9.5).
        cairo_rectangle(cr, (i % 20) * 50 - 0.5, (i / 20) * 10 - 0.5, 48, 8);
        SetRGB(cr, Shade(i), Shade(i + 1), Shade(i + 2));
        cairo_fill(cr);
    }
    SetRGB(cr, 220, 220, 220);
    // The width must be set again for each frame, because the path loop below leaves 1.5 in the
    // same context.
    cairo_set_line_width(cr, 1);
    for (int i = 0; i < kLines; ++i) {
        cairo_move_to(cr, i * 20, 0);
        cairo_line_to(cr, i * 20 + 9.25, 98.25);
        cairo_stroke(cr);
    }
    for (int i = 0; i < 4; ++i) {
        // A Cairo clip can only shrink, so without this save and its restore the second gradient
        // would be clipped to nothing.
        cairo_save(cr);
        cairo_rectangle(cr, i * 250 - 0.5, -0.5, 240, 30);
        cairo_clip(cr);
        cairo_pattern_t* gradient = cairo_pattern_create_linear(i * 250, 0, i * 250, 30);
        cairo_pattern_add_color_stop_rgb(gradient, 0, 30 / 255.0, 30 / 255.0, 30 / 255.0);
        cairo_pattern_add_color_stop_rgb(gradient, 1, 120 / 255.0, 130 / 255.0, 150 / 255.0);
        cairo_pattern_set_extend(gradient, CAIRO_EXTEND_PAD);
        cairo_set_source(cr, gradient);
        cairo_paint(cr);
        // The context holds its own reference to the pattern, so this releases only the creator's.
        cairo_pattern_destroy(gradient);
        cairo_restore(cr);
    }
    for (int i = 0; i < kPaths; ++i) {
        cairo_arc(cr, 60 + i * 90, 60, 20, 0, 2 * M_PI);
        cairo_close_path(cr);
        SetRGB(cr, 60, 60, 70);
        // Preserving the path lets the stroke below outline the same circle without building it
        // again.
        cairo_fill_preserve(cr);
        SetRGB(cr, 200, 200, 210);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
    }
    for (auto [x, y, size] : {std::tuple{900, 10, 64}, {820, 20, 48}}) {
        cairo_save(cr);
        // Translating before scaling keeps the offset in frame units; the 48-pixel picture is then
        // scaled by 48 / 64 = 0.75.
        cairo_translate(cr, x - 0.5, y - 0.5);
        cairo_scale(cr, size / 64.0, size / 64.0);
        cairo_set_source_surface(cr, picture, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
    }
}

void BM_Ours(benchmark::State& state)
{
    BenchPaintFrame frame(kWidth, kHeight);
    LPaintContext context(frame.cr, nullptr, 0, 0, kWidth, kHeight);
    const LGuiImage picture = MakePicture();
    for (auto _ : state) {
        DrawOurs(context, picture);
        cairo_surface_flush(frame.surface);
    }
}

void BM_Cairo(benchmark::State& state)
{
    BenchPaintFrame frame(kWidth, kHeight);
    // The picture comes from the library on this side too, so both benchmarks draw the same
    // pixels.
    const LGuiImage picture = MakePicture();
    for (auto _ : state) {
        DrawBare(frame.cr, picture.GetSurface());
        cairo_surface_flush(frame.surface);
    }
}

} // namespace

// Times are shown in microseconds, so the 2 ms limit reads as 2000.
BENCHMARK(BM_Ours)->Name("DeckFrame/Ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Cairo)->Name("DeckFrame/Cairo")->Unit(benchmark::kMicrosecond);

BENCH_PAIRS_MAIN()
