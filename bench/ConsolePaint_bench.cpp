// The console strip painted whole as a frame of a live mix (crossfader,
// arcs of the beat-phase display and the output meter moving every frame)
// beside the same strip built from stock GTK widgets (toggle buttons,
// scales, a level bar and a spinner) drawn the same way; and the beat-phase
// display alone beside a stock spinner of its size. Target: the strip well
// under a third of a 5 ms frame. Needs a display (run under xvfb-run).

#include "BenchPaintFrame.h"
#include "BenchPairs.h"
#include "DJConsoleGUI.h"
#include "EventLoop.h"
#include "LGuiInit.h"
#include "LWindow.h"
#include "VSyncDisplay.h"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

namespace {

constexpr int kStripWidth = DJConsoleGUI::kWidthNormal, kStripHeight = 420;
constexpr int kSyncSize = 54;

bool Display()
{
    setenv("GDK_BACKEND", "x11", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    return LGuiInit();
}

void Settle(const std::function<bool()>& done)
{
    for (int turns = 0; turns < 2000 && !done(); ++turns)
        platform::EventLoop::Main().IterateOnce(false);
}

class BenchHost : public LWindow { };

class NoMainWindow : public DJConsoleGUIHost {
public:
    bool IsShuffleMode() const override { return false; }
    bool IsSmallMode() const override { return false; }
    void CmAutoPlay() override { }
    void CmToggleShuffleMode() override { }
    bool GetKeyCommand(int, const char*&, LKey&) const override { return false; }
};

// One frame of a mix: the fader moves, the decks' times advance 16 ms, the
// meter takes new levels.
void MoveOneFrame(DJConsoleGUI& strip, int i)
{
    strip.GetCrossFader().SetPosition(i % 101);
    strip.GetSyncDisplay().UpdateTiming(kDeckA, 1000 + i * 16);
    strip.GetSyncDisplay().UpdateTiming(kDeckB, 1040 + i * 16);
    LDBDisplayBase::Levels levels;
    levels.SetCount(2);
    levels[0] = LdB<signed char>(static_cast<signed char>(-(i % 40)));
    levels[1] = LdB<signed char>(static_cast<signed char>(-((i + 7) % 40)));
    strip.GetLevelMeter().SetLevel(levels);
}

void BM_StripOurs(benchmark::State& state)
{
    if (!Display()) {
        state.SkipWithError("no display");
        return;
    }
    BenchHost host;
    NoMainWindow mainWindow;
    DJConsoleGUI strip;
    host.CreateResizableModelessWindow(kStripWidth + 20, kStripHeight + 20);
    strip.Init(host, mainWindow);
    strip.MovePixels(0, 0, kStripWidth, kStripHeight);
    for (DJDeckPosition deck : { kDeckA, kDeckB }) {
        strip.GetSyncDisplay().SetDeckCycleTime(deck, 22050, 0, 44100);
        strip.GetSyncDisplay().EnableDeckTiming(deck, true);
    }
    strip.ShowWindow(true);
    host.ShowWindow(true);
    GtkWidget* view = strip.GetPlacedView();
    Settle([&] { return gtk_widget_get_allocated_width(view) == kStripWidth; });
    BenchPaintFrame frame(kStripWidth, kStripHeight);
    int i = 0;
    for (auto _ : state) {
        MoveOneFrame(strip, i++);
        gtk_widget_draw(view, frame.cr);
    }
    cairo_surface_flush(frame.surface);
    strip.Destroy();
}

void BM_StripGtk(benchmark::State& state)
{
    if (!Display()) {
        state.SkipWithError("no display");
        return;
    }
    GtkWidget* window = gtk_offscreen_window_new();
    GtkWidget* fixed = gtk_fixed_new();
    gtk_widget_set_size_request(fixed, kStripWidth, kStripHeight);
    gtk_container_add(GTK_CONTAINER(window), fixed);
    const int row = 260;
    for (int b = 0; b < 6; ++b) {
        GtkWidget* button = gtk_toggle_button_new();
        gtk_widget_set_size_request(button, 26, 26);
        gtk_fixed_put(GTK_FIXED(fixed), button, 7 + 28 * b, row);
    }
    for (int x : { 7, kStripWidth - 17 }) {
        GtkWidget* button = gtk_toggle_button_new();
        gtk_widget_set_size_request(button, 10, 30);
        gtk_fixed_put(GTK_FIXED(fixed), button, x, row + 34);
    }
    GtkWidget* spinner = gtk_spinner_new();
    gtk_widget_set_size_request(spinner, kSyncSize, kSyncSize);
    gtk_fixed_put(GTK_FIXED(fixed), spinner, (kStripWidth - kSyncSize) / 2, 192);
    gtk_spinner_start(GTK_SPINNER(spinner));
    GtkWidget* fader = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 100, 1);
    gtk_scale_set_draw_value(GTK_SCALE(fader), FALSE);
    gtk_widget_set_size_request(fader, kStripWidth - 38, 30);
    gtk_fixed_put(GTK_FIXED(fixed), fader, 19, row + 34);
    GtkWidget* meter = gtk_level_bar_new_for_interval(-48, 0);
    gtk_widget_set_size_request(meter, kStripWidth - 14, 14);
    gtk_fixed_put(GTK_FIXED(fixed), meter, 7, row + 71);
    GtkWidget* levels[2];
    for (int s = 0; s < 2; ++s) {
        levels[s] = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, -56, 12, 1);
        gtk_scale_set_draw_value(GTK_SCALE(levels[s]), FALSE);
        gtk_widget_set_size_request(levels[s], kStripWidth - 30, 20);
        gtk_fixed_put(GTK_FIXED(fixed), levels[s], 23, row + 90 + 22 * s);
    }
    gtk_widget_show_all(window);
    while (gtk_events_pending())
        gtk_main_iteration();
    BenchPaintFrame frame(kStripWidth, kStripHeight);
    int i = 0;
    for (auto _ : state) {
        gtk_range_set_value(GTK_RANGE(fader), i % 101);
        gtk_level_bar_set_value(GTK_LEVEL_BAR(meter), -(i % 40));
        ++i;
        gtk_widget_draw(fixed, frame.cr);
    }
    cairo_surface_flush(frame.surface);
    gtk_widget_destroy(window);
}

void BM_SyncOurs(benchmark::State& state)
{
    VSyncDisplay display;
    for (DJDeckPosition deck : { kDeckA, kDeckB }) {
        display.SetDeckCycleTime(deck, 22050, 0, 44100);
        display.EnableDeckTiming(deck, true);
    }
    BenchPaintFrame frame(kSyncSize, kSyncSize);
    int i = 0;
    for (auto _ : state) {
        display.UpdateTiming(kDeckA, 1000 + i * 16);
        display.UpdateTiming(kDeckB, 1040 + i * 16);
        ++i;
        LPaintContext context(frame.cr, nullptr, 0, 0, float(kSyncSize), float(kSyncSize));
        display.Prepaint(context);
    }
    cairo_surface_flush(frame.surface);
}

void BM_SyncSpinner(benchmark::State& state)
{
    if (!gtk_init_check(nullptr, nullptr)) {
        state.SkipWithError("no display for GTK");
        return;
    }
    GtkWidget* window = gtk_offscreen_window_new();
    GtkWidget* spinner = gtk_spinner_new();
    gtk_widget_set_size_request(spinner, kSyncSize, kSyncSize);
    gtk_container_add(GTK_CONTAINER(window), spinner);
    gtk_spinner_start(GTK_SPINNER(spinner));
    gtk_widget_show_all(window);
    while (gtk_events_pending())
        gtk_main_iteration();
    BenchPaintFrame frame(kSyncSize, kSyncSize);
    for (auto _ : state)
        gtk_widget_draw(spinner, frame.cr);
    cairo_surface_flush(frame.surface);
    gtk_widget_destroy(window);
}

} // namespace

BENCHMARK(BM_StripOurs)->Name("ConsoleStripPaint/Ours/180x420")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StripGtk)->Name("ConsoleStripPaint/GtkWidgets/180x420")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SyncOurs)->Name("SyncDisplayPaint/Ours/54x54")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SyncSpinner)->Name("SyncDisplayPaint/GtkSpinner/54x54")->Unit(benchmark::kMicrosecond);

BENCH_PAIRS_MAIN()
