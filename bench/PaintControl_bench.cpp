// Repaint requests: 10,000 Update calls between two turns of the loop (the
// posting is timed; the turn that serves them is not, and must draw once),
// beside the same number of bare gtk_widget_queue_draw_area calls.
#include "BenchEventLoop.h"
#include "BenchPairs.h"
#include "EventLoop.h"
#include "LControlLookup.h"
#include "LFixedView.h"
#include "LGuiInit.h"
#include "LPaintControl.h"
#include "LProcessEventQueue.h"
#include "LWindow.h"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr int kRequestsPerTurn = 10000;

class CountingControl : public LPaintControlPrePaint {
public:
    int draws = 0;
    void Prepaint(LPaintContext&) override { ++draws; }
};

struct Bench {
    LWindow window;
    CountingControl control;
    GtkWidget* area = nullptr;
    bool ready = false;
};

Bench& TheBench()
{
    static std::unique_ptr<Bench> bench = [] {
        setenv("GDK_BACKEND", "x11", 1);
        setenv("NO_AT_BRIDGE", "1", 1);
        auto b = std::make_unique<Bench>();
        if (LGuiInit() && b->window.CreateResizableModelessWindow(200, 100)) {
            b->area = gtk_drawing_area_new();
            LSetControlId(b->area, 7);
            LFixedViewPut(b->window.GetRootView(), b->area, 0, 0, 100, 50);
            gtk_widget_show(b->area);
            b->ready = b->control.Init(b->window, 7);
            b->window.ShowWindow(true);
        }
        return b;
    }();
    return *bench;
}

// Serves everything that waits: the queued requests and the frame they ask
// (waiting, within a second, for the draw when one is counted).
void TurnLoop(const int* draws = nullptr)
{
    platform::EventLoop& loop = platform::EventLoop::Main();
    const int64_t deadline = g_get_monotonic_time() + G_USEC_PER_SEC;
    while (draws != nullptr && *draws == 0 && g_get_monotonic_time() < deadline) {
        platform::LoopEvent event;
        if (loop.TakeNext(event, 5))
            LProcessDispatchTaken(event);
    }
    BenchServeLoop();
}

// Times kRequestsPerTurn calls of request, then serves the loop untimed.
template <typename Request>
void RunRepaints(benchmark::State& state, Request request)
{
    Bench& b = TheBench();
    if (!b.ready) {
        state.SkipWithError("no display");
        return;
    }
    b.control.draws = 0;
    b.control.Update();
    TurnLoop(&b.control.draws);
    int64_t draws = 0;
    for (auto _ : state) {
        for (int i = 0; i < kRequestsPerTurn; ++i)
            request(b, i % 90, i % 40);
        state.PauseTiming();
        b.control.draws = 0;
        TurnLoop(&b.control.draws);
        draws += b.control.draws;
        state.ResumeTiming();
    }
    state.counters["draws_per_turn"] = double(draws) / double(state.iterations());
}

void BM_Update(benchmark::State& state)
{
    RunRepaints(state, [](Bench& b, int x, int y) { b.control.Update(x, y, 10, 10); });
}

void BM_QueueDrawArea(benchmark::State& state)
{
    RunRepaints(state, [](Bench& b, int x, int y) { gtk_widget_queue_draw_area(b.area, x, y, 10, 10); });
}

} // namespace

BENCHMARK(BM_Update)->Name("Repaint10000/Ours")->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_QueueDrawArea)->Name("Repaint10000/gtk")->Unit(benchmark::kMillisecond)->Iterations(50);

BENCH_PAIRS_MAIN()
