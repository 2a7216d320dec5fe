// The deck clock painted whole at its deck-panel size, as the deck panel
// repaints it on every time display update, beside a GtkScale of the same
// size drawn off screen. Target: under 0.1 ms a paint and no slower than the
// scale. The scale needs a display (run under xvfb-run); without one only
// ours runs.

#include "BenchGtkScale.h"
#include "BenchPaintFrame.h"
#include "BenchPairs.h"
#include "VDeckClock.h"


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
    BenchPaintGtkScale(state, kWidth, kHeight, GTK_ORIENTATION_HORIZONTAL);
}

} // namespace

BENCHMARK(BM_ClockOurs)->Name("DeckClockPaint/Ours/74x30")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClockGtkScale)->Name("DeckClockPaint/GtkScale/74x30")->Unit(benchmark::kMicrosecond);

BENCH_PAIRS_MAIN()
