// Each painted slider drawn whole at the size a 600 x 400 deck panel and its
// console strip give it, moving a step every frame as under a dragging hand,
// beside a GtkScale of the same size and orientation drawn off screen.
// Target: each of ours under 0.1 ms a paint and no slower than the scale.
// The scales need a display (run under xvfb-run); without one only ours run.

#include "BenchGtkScale.h"
#include "BenchPaintFrame.h"
#include "BenchPairs.h"
#include "DJCrossFader.h"
#include "DJPitchSlider.h"
#include "DJVerticalSlider.h"
#include "VDBEditSlider.h"


#include <functional>

namespace {

struct Size {
    int width, height;
};
constexpr Size kPitch { 250, 63 };  // pitch box of the deck panel
constexpr Size kVolume { 377, 33 }; // volume box
constexpr Size kBand { 38, 130 };   // one of the five equaliser bands
constexpr Size kFader { 216, 30 };  // console strip 254 wide

// Paints control at size once per iteration, after step(i) moved it.
void PaintOurs(benchmark::State& state, LPaintControlPrePaint& control, Size size, const std::function<void(int)>& step)
{
    BenchPaintFrame frame(size.width, size.height);
    int i = 0;
    for (auto _ : state) {
        step(i++);
        LPaintContext context(frame.cr, nullptr, 0, 0, float(size.width), float(size.height));
        control.Prepaint(context);
    }
    cairo_surface_flush(frame.surface);
}

void PaintGtkScale(benchmark::State& state, Size size, GtkOrientation orientation)
{
    BenchPaintGtkScale(state, size.width, size.height, orientation);
}

void BM_PitchOurs(benchmark::State& state)
{
    DJPitchSlider slider;
    PaintOurs(state, slider, kPitch, [&](int i) { slider.SetPitch(i * 7 % 1001); });
}

void BM_VolumeOurs(benchmark::State& state)
{
    VDBEditSlider slider;
    PaintOurs(state, slider, kVolume,
              [&](int i) { slider.SetLevel(VDBEditSlider::Level(static_cast<signed char>(-55 + i % 68))); });
}

void BM_BandOurs(benchmark::State& state)
{
    DJVerticalSlider slider;
    slider.SetBackgroundColour(LGuiColor::FromRGB(90, 90, 90));
    slider.SetLabels("Low Mid", "LM");
    PaintOurs(state, slider, kBand, [&](int i) { slider.SetPosition(i % 101); });
}

void BM_FaderOurs(benchmark::State& state)
{
    DJCrossFader fader;
    PaintOurs(state, fader, kFader, [&](int i) { fader.SetPosition(i % 101); });
}

void BM_PitchScale(benchmark::State& state)
{
    PaintGtkScale(state, kPitch, GTK_ORIENTATION_HORIZONTAL);
}

void BM_VolumeScale(benchmark::State& state)
{
    PaintGtkScale(state, kVolume, GTK_ORIENTATION_HORIZONTAL);
}

void BM_BandScale(benchmark::State& state)
{
    PaintGtkScale(state, kBand, GTK_ORIENTATION_VERTICAL);
}

void BM_FaderScale(benchmark::State& state)
{
    PaintGtkScale(state, kFader, GTK_ORIENTATION_HORIZONTAL);
}

} // namespace

BENCHMARK(BM_PitchOurs)->Name("PitchSliderPaint/Ours/250x63")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PitchScale)->Name("PitchSliderPaint/GtkScale/250x63")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VolumeOurs)->Name("DBSliderPaint/Ours/377x33")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VolumeScale)->Name("DBSliderPaint/GtkScale/377x33")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BandOurs)->Name("VerticalSliderPaint/Ours/38x130")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BandScale)->Name("VerticalSliderPaint/GtkScale/38x130")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FaderOurs)->Name("CrossFaderPaint/Ours/216x30")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FaderScale)->Name("CrossFaderPaint/GtkScale/216x30")->Unit(benchmark::kMicrosecond);

BENCH_PAIRS_MAIN()
