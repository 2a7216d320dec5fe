// The EQ editors painted whole, frame after frame, each beside bare Cairo
// drawing the same shapes: a visual EQ curve of 128 points over its
// frequency/dB grid (540 x 290), and a band EQ of 20 sliders across a
// 468 x 238 plot. Target: under 2 ms a frame each.

#include "BenchPaintFrame.h"
#include "BenchPairs.h"
#include "EQVerticalSlider.h"
#include "LEqPointLineControl.h"

#include <cairo.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 540, kHeight = 290, kMargin = 20;
constexpr int kPoints = 128;
constexpr int kBands = 20, kPlotWidth = 468, kPlotHeight = 238;

class BenchCurve : public LEqPointLineControl {
public:
    explicit BenchCurve(LSPEqPointLine* settings) : LEqPointLineControl(settings)
    {
        iWidth = kWidth;
        iHeight = kHeight;
        ConvertEqUnitsToPointline();
    }
};

class BenchSlider : public EQVerticalSlider {
public:
    BenchSlider(int width, int height) : EQVerticalSlider(true)
    {
        iWidth = width;
        iHeight = height;
    }
};

void FillCurve(LSPEqPointLine& settings)
{
    settings.Clear();
    for (int i = 0; i < kPoints; ++i) {
        const float hz = 10.0f * std::pow(2000.0f, float(i) / float(kPoints - 1));
        settings.Insert({ hz, -20 + 15 * std::sin(float(i) / 9.0f) });
    }
}

int SliderWidth(int i)
{
    return kPlotWidth / kBands + (i == kBands - 1 ? kPlotWidth % kBands : 0);
}

void BM_VisualEqOurs(benchmark::State& state)
{
    LSPEqPointLine settings;
    FillCurve(settings);
    BenchCurve curve(&settings);
    PaintFrames(state, curve, kWidth, kHeight);
}

void BM_VisualEqCairo(benchmark::State& state)
{
    LSPEqPointLine settings;
    FillCurve(settings);
    BenchPaintFrame frame(kWidth, kHeight);
    cairo_t* cr = frame.cr;
    const double wp = kWidth - 2 * kMargin, hp = kHeight - 2 * kMargin;
    for (auto _ : state) {
        PaintEditorRamp(cr, kHeight);
        // 38 frequency lines and 16 level lines, 11 labels.
        SetEditorGridPen(cr);
        for (int i = 0; i < 38; ++i) {
            const double x = kMargin + wp * i / 37;
            cairo_move_to(cr, x, kMargin);
            cairo_line_to(cr, x, kHeight - kMargin);
        }
        for (int i = 0; i < 16; ++i) {
            const double y = kMargin + hp * i / 16;
            cairo_move_to(cr, kMargin, y);
            cairo_line_to(cr, kWidth - kMargin, y);
        }
        cairo_stroke(cr);
        SetEditorLabelFont(cr);
        for (int i = 0; i < 11; ++i) {
            cairo_move_to(cr, kMargin + wp * (i % 7) / 6, kHeight - 4);
            cairo_show_text(cr, "1000Hz");
        }
        cairo_set_source_rgb(cr, 200 / 255.0, 200 / 255.0, 200 / 255.0);
        cairo_set_line_width(cr, 2);
        const auto& points = settings.GetPoints();
        for (size_t i = 0; i < points.size(); ++i) {
            const double x = kMargin + wp * std::log10(points[i].frequency / 10.0) / std::log10(2000.0);
            const double y = kMargin + hp * (20 - points[i].gain) / 80;
            if (i == 0)
                cairo_move_to(cr, x, y);
            else
                cairo_line_to(cr, x, y);
        }
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        for (const auto& p : points)
            cairo_rectangle(cr, kMargin + wp * std::log10(p.frequency / 10.0) / std::log10(2000.0) - 3,
                            kMargin + hp * (20 - p.gain) / 80 - 3, 6, 6);
        cairo_fill(cr);
    }
}

void BM_BandEqOurs(benchmark::State& state)
{
    std::vector<std::unique_ptr<BenchSlider>> sliders;
    for (int i = 0; i < kBands; ++i) {
        sliders.push_back(std::make_unique<BenchSlider>(SliderWidth(i), kPlotHeight));
        sliders.back()->iFrequency = 20 << (i / 2);
        sliders.back()->SetPositionDB(-3 * i, false);
    }
    BenchPaintFrame frame(kPlotWidth, kPlotHeight);
    for (auto _ : state) {
        int x = 0;
        for (const auto& slider : sliders) {
            cairo_save(frame.cr);
            cairo_translate(frame.cr, x, 0);
            LPaintContext context(frame.cr, nullptr, 0, 0, float(slider->GetWidth()), kPlotHeight);
            slider->Paint(context);
            cairo_restore(frame.cr);
            x += slider->GetWidth();
        }
    }
}

void BM_BandEqCairo(benchmark::State& state)
{
    BenchPaintFrame frame(kPlotWidth, kPlotHeight);
    cairo_t* cr = frame.cr;
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 11);
    for (auto _ : state) {
        cairo_set_source_rgb(cr, 44 / 255.0, 46 / 255.0, 50 / 255.0);
        cairo_paint(cr);
        int x = 0;
        for (int i = 0; i < kBands; ++i) {
            const int w = SliderWidth(i), cx = x + w / 2, length = kPlotHeight - 96 - 30;
            cairo_set_line_width(cr, 1);
            cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
            cairo_move_to(cr, cx, 21);
            cairo_line_to(cr, cx, kPlotHeight - 105);
            for (int q = 0; q <= 4; ++q) {
                cairo_move_to(cr, cx - 10, 20 + q * length / 4);
                cairo_line_to(cr, cx + 10, 20 + q * length / 4);
            }
            cairo_stroke(cr);
            cairo_set_source_rgb(cr, 0.7, 0.7, 0.7);
            cairo_rectangle(cr, cx - 8, 17 + 3 * i * length / 101, 16, 7);
            cairo_fill(cr);
            for (int label = 0; label < 6; ++label) {
                cairo_set_source_rgb(cr, 0.5 + 0.1 * (label % 3), 0.6, 0.9);
                cairo_move_to(cr, x + 4, kPlotHeight - 6 - 15 * label);
                cairo_show_text(cr, label % 2 == 0 ? "-12dB" : "FREQ");
            }
            x += w;
        }
    }
}

} // namespace

BENCHMARK(BM_VisualEqOurs)->Name("VisualEqCurve128Frame/Ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VisualEqCairo)->Name("VisualEqCurve128Frame/Cairo")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BandEqOurs)->Name("BandEq20Frame/Ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BandEqCairo)->Name("BandEq20Frame/Cairo")->Unit(benchmark::kMicrosecond);

BENCH_PAIRS_MAIN()
