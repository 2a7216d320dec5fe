// The stop test long jobs call between steps: a million IsToStop calls of a
// window on an idle loop, against the bare non-blocking turn of the GLib
// context that the loop and the toolkit share. With a display the toolkit is
// up (its event source is part of every turn); without one the loop alone.
#include "BenchPairs.h"
#include "EventLoop.h"
#include "LGuiInit.h"
#include "LWindow.h"

#include <benchmark/benchmark.h>
#include <glib.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr int64_t kCalls = 1000000;

LWindow& IdleWindow()
{
    static std::unique_ptr<LWindow> window = [] {
        setenv("GDK_BACKEND", "x11", 1);
        setenv("NO_AT_BRIDGE", "1", 1);
        auto w = std::make_unique<LWindow>();
        if (LGuiInit())
            w->CreateResizableModelessWindow(200, 100);
        return w;
    }();
    return *window;
}

void BM_IsToStop(benchmark::State& state)
{
    LWindow& window = IdleWindow();
    for (auto _ : state)
        benchmark::DoNotOptimize(window.IsToStop());
    state.counters["toolkit"] = LGuiIsInitialised() ? 1 : 0;
}

void BM_ContextIteration(benchmark::State& state)
{
    IdleWindow();
    GMainContext* context = static_cast<GMainContext*>(platform::EventLoop::Main().NativeContext());
    for (auto _ : state)
        benchmark::DoNotOptimize(g_main_context_iteration(context, FALSE));
}

} // namespace

BENCHMARK(BM_IsToStop)->Name("IdlePump/Ours")->Iterations(kCalls);
BENCHMARK(BM_ContextIteration)->Name("IdlePump/glib")->Iterations(kCalls);

BENCH_PAIRS_MAIN()
