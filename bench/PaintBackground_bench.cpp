// A panel's custom background at 1920 x 1080: the full render into the cached
// bitmap, beside the repaint of damaged rectangles from it ("Ours") and the
// same rectangles drawn by running the face painter again ("Repaint"). The
// cached repaint must not run the painter ("painter_calls" stays 0).
#include "BenchPairs.h"
#include "LGuiBrush.h"
#include "LPaintBackground.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// A damaged rectangle the size of a deck's button.
constexpr int kDamageWidth = 200;
constexpr int kDamageHeight = 100;

// A face like a deck panel's: a gradient under rows of bevelled blocks.
class Face : public LPaintBackgroundCustom {
public:
    void PaintBackground(LPaintContext& context) override
    {
        ++calls;
        for (int y = 20; y + 40 < kHeight; y += 60)
            for (int x = 20; x + 80 < kWidth; x += 100) {
                _FillRectGradient(context, LGuiColor::FromRGB(60, 64, 72), LGuiColor::FromRGB(30, 32, 38), true, x, y,
                                  80, 40);
                FillRect(context, LGuiSolidBrush(LGuiColor::FromRGB(90, 96, 110)), x, y, 80, 1);
            }
    }
    long calls = 0;
};

Face& TheFace()
{
    static Face face;
    face.SetBackgroundGradientHorizontal(LGuiColor::FromRGB(20, 22, 26), LGuiColor::FromRGB(40, 44, 52));
    return face;
}

void FullRender(benchmark::State& state)
{
    Face& face = TheFace();
    for (auto _ : state)
        face.PaintBackgroundBitmap(kWidth, kHeight);
}

// Paints one damaged rectangle of the window, moving over the face.
template <typename Paint>
void DamagedRectangles(benchmark::State& state, Paint paint)
{
    Face& face = TheFace();
    face.PaintBackgroundBitmap(kWidth, kHeight);
    cairo_surface_t* window = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(window);
    const long before = face.calls;
    int x = 0, y = 0;
    for (auto _ : state) {
        cairo_save(cr);
        cairo_rectangle(cr, x, y, kDamageWidth, kDamageHeight);
        cairo_clip(cr);
        cairo_translate(cr, 0.5, 0.5);
        {
            LPaintContext context(cr, nullptr, float(x), float(y), float(kDamageWidth), float(kDamageHeight));
            paint(face, context);
        }
        cairo_restore(cr);
        x = (x + 173) % (kWidth - kDamageWidth);
        y = (y + 89) % (kHeight - kDamageHeight);
    }
    cairo_surface_flush(window);
    state.counters["painter_calls"] = double(face.calls - before);
    cairo_destroy(cr);
    cairo_surface_destroy(window);
}

void CachedRepaint(benchmark::State& state, bool cached)
{
    if (cached)
        DamagedRectangles(state, [](Face& face, LPaintContext& context) { face.PaintSubBackground(context); });
    else
        DamagedRectangles(state, [](Face& face, LPaintContext& context) { face.PaintBackground(context); });
}

} // namespace

BENCHMARK(FullRender)->Name("FullRender/Ours/1920x1080")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CachedRepaint, ours, true)->Name("DamagedRect/Ours/200x100")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CachedRepaint, painter, false)->Name("DamagedRect/Repaint/200x100")->Unit(benchmark::kMicrosecond);

BENCH_PAIRS_MAIN();
