// Three level meters painted at notification rate: each frame takes new
// levels for every meter and paints it whole, beside bare Cairo filling the
// same bars with a gradient. Target: under 0.5 ms a frame for the three.

#include "BenchPaintFrame.h"
#include "BenchPairs.h"
#include "LDBDisplayHorizontal.h"

#include <cairo.h>

#include <memory>

namespace {

constexpr int kMeters = 3;
constexpr int kWidth = 480;
constexpr int kHeight = 21;

// Stands in for a window: the size is set directly, and repaint requests do nothing because the
// benchmark calls Paint itself.
class BenchMeter : public LDBDisplayHorizontal {
public:
    BenchMeter()
    {
        iWidth = kWidth;
        iHeight = kHeight;
    }

protected:
    void RepaintRect(int, int, int, int) override { }
    void RepaintAll() override { }
};

void BM_MetersOurs(benchmark::State& state)
{
    BenchMeter meters[kMeters];
    BenchPaintFrame frame(kWidth, kHeight * kMeters);
    LDBDisplayBase::Levels levels;
    levels.SetCount(2);
    int tick = 0;
    for (auto _ : state) {
        for (int m = 0; m < kMeters; ++m) {
            // Levels run from 0 down to -47 and wrap. The offset by m keeps the meters apart: at
            // tick 50, meter 2 gets -((50 + 14) % 48) = -16.
            levels[0] = LdB<signed char>(static_cast<signed char>(-((tick + 7 * m) % 48)));
            levels[1] = LdB<signed char>(static_cast<signed char>(-((tick + 11 * m) % 48)));
            meters[m].SetLevel(levels);
            cairo_save(frame.cr);
            // Each meter paints from its own origin, 21 pixels below the last. The save and
            // restore around it stop the shifts from adding up.
            cairo_translate(frame.cr, 0, m * kHeight);
            LPaintContext context(frame.cr, nullptr, 0, 0, kWidth, kHeight);
            meters[m].Paint(context);
            cairo_restore(frame.cr);
        }
        ++tick;
        if (tick % 8 == 0)
            for (BenchMeter& meter : meters)
                meter.PeakTimerTick();
    }
}

void BM_MetersCairo(benchmark::State& state)
{
    BenchPaintFrame frame(kWidth, kHeight * kMeters);
    int tick = 0;
    for (auto _ : state) {
        for (int m = 0; m < kMeters; ++m) {
            // The ramp spans the full width, so a shorter bar shows only its left colours.
            cairo_pattern_t* ramp = cairo_pattern_create_linear(0, 0, kWidth, 0);
            cairo_pattern_add_color_stop_rgb(ramp, 0, 7 / 255.0, 103 / 255.0, 0);
            cairo_pattern_add_color_stop_rgb(ramp, 0.5, 234 / 255.0, 1, 0);
            cairo_pattern_add_color_stop_rgb(ramp, 1, 240 / 255.0, 120 / 255.0, 0);
            cairo_set_source_rgb(frame.cr, 0, 0, 0);
            cairo_rectangle(frame.cr, -0.5, m * kHeight - 0.5, kWidth, kHeight);
            cairo_fill(frame.cr);
            for (int c = 0; c < 2; ++c) {
                // The length falls from 480 pixels at 0 to 10 at 47, so a bar is never empty; a
                // remainder of 16 gives 480 * 32 / 48 = 320.
                const int px = kWidth * (48 - (tick + 7 * m + 4 * c) % 48) / 48;
                cairo_set_source(frame.cr, ramp);
                // Two bars of 10 with a gap of 1 fill the height of 21.
                cairo_rectangle(frame.cr, -0.5, m * kHeight + c * 11 - 0.5, px, 10);
                cairo_fill(frame.cr);
            }
            // Gives up our reference only; the context holds its own while the ramp is its source.
            cairo_pattern_destroy(ramp);
        }
        ++tick;
    }
}

} // namespace

BENCHMARK(BM_MetersOurs)->Name("ThreeMetersFrame/Ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MetersCairo)->Name("ThreeMetersFrame/CairoGradient")->Unit(benchmark::kMicrosecond);

BENCH_PAIRS_MAIN()
