// Clocks and meters redraw their texts several times a second, and every
// DrawText builds a new Pango layout. This times DrawText of a deck clock
// string and of a three-line wrapped label beside one reused PangoLayout
// drawing the same text in the same font (target: within 2x of the reused
// layout, and under 50 us for the clock). After the runs a table prints both
// times and their ratio (ours / peer).
#include "BenchPaintFrame.h"
#include "BenchPairs.h"
#include "LPaintSurface.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

namespace {

constexpr int kWidth = 300, kHeight = 80;

const char* const kClock = "0:01:23.4";
const char* const kLabel = "Artist Name - A Rather Long Track Title (Extended Club Mix) 128 BPM";

void BM_Ours(benchmark::State& state, const char* text, bool wrapped)
{
    BenchPaintFrame frame(kWidth, kHeight);
    LPaintContext context(frame.cr, nullptr, 0, 0, kWidth, kHeight);
    context.SelectFont(LGuiFont(16));
    for (auto _ : state) {
        if (wrapped)
            LPaintSurface::DrawText(context, text, 0, 0, 200, 60, kAlignLeft, kAlignTop, kWrapAtWidth, kTrimEllipsis);
        else
            LPaintSurface::DrawText(context, text, 0, 0, 120, 24, kAlignCentreX, kAlignCentreY, kWrapNone, kTrimNone);
    }
    cairo_surface_flush(frame.surface);
}

void BM_ReusedLayout(benchmark::State& state, const char* text, bool wrapped)
{
    BenchPaintFrame frame(kWidth, kHeight);
    const LGuiFont font(16);
    PangoLayout* layout = pango_cairo_create_layout(frame.cr);
    pango_layout_set_font_description(layout, font.GetStyle());
    if (wrapped) {
        pango_layout_set_width(layout, 200 * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        pango_layout_set_height(layout, -3);
    } else {
        pango_layout_set_width(layout, 120 * PANGO_SCALE);
        pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    }
    for (auto _ : state) {
        pango_layout_set_text(layout, text, -1); // the clock's text changes every redraw
        cairo_move_to(frame.cr, 0, 0);
        pango_cairo_show_layout(frame.cr, layout);
    }
    g_object_unref(layout);
    cairo_surface_flush(frame.surface);
}

} // namespace

BENCHMARK_CAPTURE(BM_Ours, clock, kClock, false)->Name("Clock/Ours")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReusedLayout, clock, kClock, false)->Name("Clock/ReusedLayout")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Ours, label, kLabel, true)->Name("WrappedLabel/Ours")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReusedLayout, label, kLabel, true)
    ->Name("WrappedLabel/ReusedLayout")
    ->Unit(benchmark::kMicrosecond);

BENCH_PAIRS_MAIN()
