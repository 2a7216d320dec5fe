// A compressor curve of 64 points with its dB/dB grid painted whole, frame
// after frame, beside bare Cairo drawing the same gradient, grid lines and
// polyline. Target: under 2 ms a frame.

#include "BenchPaintFrame.h"
#include "BenchPairs.h"
#include "LDRCPointLineEditor.h"

#include <cairo.h>

#include <cmath>

namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 290;
constexpr int kPoints = 64;

class BenchCurve : public LDRCPointLineControl {
public:
    explicit BenchCurve(LSPDRCPointLine* effect) : LDRCPointLineControl(effect)
    {
        iWidth = kWidth;
        iHeight = kHeight;
        ConvertDRCUnitsToPointline();
    }
};

void FillCurve(LSPDRCPointLine& effect)
{
    effect.Clear();
    for (int i = 0; i < kPoints; ++i) {
        const float in = -60.0f + 60.0f * float(i) / float(kPoints - 1);
        effect.Insert({ in, in > -20 ? -20 + (in + 20) / 4 : in + 3 * std::sin(float(i)) });
    }
}

void BM_CurveOurs(benchmark::State& state)
{
    LSPDRCPointLine effect;
    FillCurve(effect);
    BenchCurve curve(&effect);
    PaintFrames(state, curve, kWidth, kHeight);
}

void BM_CurveCairo(benchmark::State& state)
{
    LSPDRCPointLine effect;
    FillCurve(effect);
    BenchPaintFrame frame(kWidth, kHeight);
    cairo_t* cr = frame.cr;
    const double m = 20, wp = kWidth - 40, hp = kHeight - 40;
    for (auto _ : state) {
        PaintEditorRamp(cr, kHeight);
        SetEditorGridPen(cr);
        for (int i = 0; i < 4; ++i) {
            const double x = m + wp * i / 3, y = m + hp * i / 3;
            cairo_move_to(cr, x, kHeight - m);
            cairo_line_to(cr, x, 0);
            cairo_move_to(cr, m, y);
            cairo_line_to(cr, kWidth, y);
        }
        cairo_stroke(cr);
        SetEditorLabelFont(cr);
        for (int i = 0; i < 8; ++i) {
            cairo_move_to(cr, m + wp * (i % 4) / 3, kHeight - 4);
            cairo_show_text(cr, "-20");
        }
        cairo_set_source_rgb(cr, 200 / 255.0, 200 / 255.0, 200 / 255.0);
        cairo_set_line_width(cr, 2);
        const auto& points = effect.GetPoints();
        for (size_t i = 0; i < points.size(); ++i) {
            const double x = m + (points[i].inputDb + 60) * wp / 60;
            const double y = kHeight - m - (points[i].outputDb + 60) * hp / 60;
            if (i == 0)
                cairo_move_to(cr, x, y);
            else
                cairo_line_to(cr, x, y);
        }
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        for (const auto& p : points)
            cairo_rectangle(cr, m + (p.inputDb + 60) * wp / 60 - 3, kHeight - m - (p.outputDb + 60) * hp / 60 - 3, 6, 6);
        cairo_fill(cr);
    }
}

} // namespace

BENCHMARK(BM_CurveOurs)->Name("CompressorCurve64Frame/Ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CurveCairo)->Name("CompressorCurve64Frame/Cairo")->Unit(benchmark::kMicrosecond);

BENCH_PAIRS_MAIN()
