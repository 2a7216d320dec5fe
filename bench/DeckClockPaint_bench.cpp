// The deck clock painted whole at its deck-panel size, as the deck panel
// repaints it on every time display update, beside a GtkScale of the same
// size drawn off screen. Target: under 0.1 ms a paint and no slower than the
// scale. The scale needs a display (run under xvfb-run); without one only
// ours runs.

#include "BenchPaintFrame.h"
#include "BenchPairs.h"
#include "VDeckClock.h"

#include <gtk/gtk.h>

namespace {

constexpr int kWidth = VDeckClock::kWidthPixels;
constexpr int kHeight = VDeckClock::kHeightPixels;
constexpr int kTimeStepMs = 10; // the clock shows hundredths

void BM_ClockOurs(benchmark::State& state)
{
    VDeckClock clock;
    BenchPaintFrame frame(kWidth, kHeight);
    int ms = 0;
    for (auto _ : state) {
        clock.time = ms;
        ms += kTimeStepMs;
        LPaintContext context(frame.cr, nullptr, 0, 0, kWidth, kHeight);
        clock.Prepaint(context);
    }
    cairo_surface_flush(frame.surface);
}

void BM_ClockGtkScale(benchmark::State& state)
{
    if (!gtk_init_check(nullptr, nullptr)) {
        state.SkipWithError("no display for GTK");
        return;
    }
    GtkWidget* window = gtk_offscreen_window_new();
    GtkWidget* scale = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 1000, 1);
    gtk_scale_set_draw_value(GTK_SCALE(scale), FALSE);
    gtk_widget_set_size_request(scale, kWidth, kHeight);
    gtk_container_add(GTK_CONTAINER(window), scale);
    gtk_widget_show_all(window);
    while (gtk_events_pending())
        gtk_main_iteration();
    BenchPaintFrame frame(kWidth, kHeight);
    int value = 0;
    for (auto _ : state) {
        gtk_range_set_value(GTK_RANGE(scale), value);
        value = (value + 7) % 1000;
        gtk_widget_draw(scale, frame.cr);
    }
    cairo_surface_flush(frame.surface);
    gtk_widget_destroy(window);
}

} // namespace

BENCHMARK(BM_ClockOurs)->Name("DeckClockPaint/Ours/74x30")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClockGtkScale)->Name("DeckClockPaint/GtkScale/74x30")->Unit(benchmark::kMicrosecond);

BENCH_PAIRS_MAIN()
