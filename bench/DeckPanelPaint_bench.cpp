// One frame of a whole deck panel at 600 x 400 (and at the compact 600 x 340)
// with a 6-minute track in both waveforms, cue points and a loop, drawn off
// screen into an image the size of the panel: every frame the play head, the
// pitch slider and the level meter move, as while a deck plays. Beside it, the
// same area filled with the toolkit's own widgets in the panel's places
// (scales for the waveforms, pitch, volume and equaliser bands, a level bar,
// buttons and labels), their values moving every frame too, drawn off screen
// the same way. Goal: ours under 2 ms a frame.
//
// The playing deck on screen: each frame is one tick of a playing deck as the
// console sends it (time and levels, 30 ms of play on) followed by the window's
// paint of what it invalidated, beside a GtkDrawingArea of the panel's size
// that copies a kept picture of itself on each frame (the least a panel that
// moves at all can cost); frames 30 ms apart, as the console's ticks. Needs a display (run under xvfb-run); without one
// the cases are skipped with a note.

#include "BenchEventLoop.h"
#include "BenchPaintFrame.h"
#include "BenchPairs.h"
#include "BenchProgram.h"
#include "BenchTempFolder.h"
#include "DJDeckGUI.h"
#include "LGuiInit.h"
#include "LThreadRunOnMainThread.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 600;
constexpr int kTrackSeconds = 360;
constexpr int kRate = 44100;

const std::string& Track()
{
    static const std::string path = [] {
        const std::string wav = benchtemp::Folder("vorn-deckpanel-bench") + "/music.wav";
        benchprogram::RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth",
                                   std::to_string(kTrackSeconds), "pinknoise", "synth", std::to_string(kTrackSeconds),
                                   "sine", "amod", "2.1333", "vol", "0.5" });
        return wav;
    }();
    return path;
}

bool BringUpDisplay()
{
    setenv("GDK_BACKEND", "x11", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    static const bool up = LGuiInit();
    return up;
}

class NowhereConsole : public DJDeckConsole {
public:
    int GetLag(bool) override { return 0; }
    bool CheckHeadphones() override { return false; }
};

class Host : public LWindow {};

// A shown window holding one loaded deck panel.
struct Panel {
    NowhereConsole console;
    DJDeck deck { kDeckA, console };
    Host host;
    DJDeckGUI panel;
    bool ready = false;

    explicit Panel(int height)
    {
        LThreadRunOnMainThread::Init();
        if (Track().empty() || !deck.Load(Track().c_str(), 0, 0) ||
            !host.CreateResizableModelessWindow(kWidth, height))
            return;
        deck.SetBPM(128, 0);
        for (int i = 0; i < 4; ++i)
            deck.SetCuePointAtIndex(static_cast<unsigned long>(i), (20 + 30 * i) * kRate);
        deck.SetBeatLoopWithStart(4, 50 * kRate);
        panel.Init(host, &deck);
        panel.MovePixels(0, 0, kWidth, height);
        panel.ShowWindow(true);
        host.ShowWindow(true);
        panel.GetInfoWindow().SetDeckInfo("Pink Noise Groove", "Bench Generator", "0:06:00.0");
        panel.GetInfoWindow().SetTrackLength(LSoundTime(kTrackSeconds * 1000));
        panel.GetCuePointPanel().EnableControls();
        panel.GetCuePointPanel().RelayoutWindow();
        panel.GetScrollingWaveform().SetBeatLoop(deck.GetLoopStart(), deck.GetLoopLength());
        DJWaveWindow* waves[] = { &panel.GetScrollingWaveform(), &panel.GetOverviewWaveform() };
        for (DJWaveWindow* wave : waves) {
            if (!wave->Load(Track().c_str()))
                return;
            const int64_t deadline = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;
            while ((wave->GetPeaks() == nullptr || wave->IsRunning()) && g_get_monotonic_time() < deadline) {
                BenchServeLoop();
                g_usleep(1000);
            }
        }
        BenchServeLoop();
        ready = panel.GetScrollingWaveform().GetPeaks() != nullptr;
    }
};

void BM_PanelOurs(benchmark::State& state, int height)
{
    if (!BringUpDisplay()) {
        state.SkipWithError("no display");
        return;
    }
    Panel p(height);
    if (!p.ready) {
        state.SkipWithError("the panel could not be set up");
        return;
    }
    BenchPaintFrame frame(kWidth, height);
    GtkWidget* view = p.panel.GetPlacedView();
    LDBMultiChannel<LdB<signed char>> levels;
    levels.SetCount(2);
    int i = 0;
    for (auto _ : state) {
        const int position = (60 * kRate + i * 735) % (kTrackSeconds * kRate); // one 60 Hz frame on
        p.panel.GetScrollingWaveform().SetFrame(position);
        p.panel.GetOverviewWaveform().SetFrameNow(position);
        p.panel.GetPitchSlider().SetPitch(450 + i % 100);
        levels[0] = LdB<signed char>(static_cast<signed char>(-(i % 40)));
        levels[1] = LdB<signed char>(static_cast<signed char>(-(i * 3 % 40)));
        p.panel.djDeckNtfLevel(levels);
        gtk_widget_draw(view, frame.cr);
        ++i;
    }
    cairo_surface_flush(frame.surface);
    p.panel.Destroy();
}

// The toolkit's widgets in the panel's places, on an off-screen window.
struct GtkPanel {
    GtkWidget* window = nullptr;
    GtkWidget* fixed = nullptr; // drawn: the window itself draws nothing off screen
    std::vector<GtkWidget*> scales;
    GtkWidget* meter = nullptr;

    explicit GtkPanel(int height)
    {
        const DJDeckGUILayout l = DJDeckGUILayout::Compute(kWidth, height);
        window = gtk_offscreen_window_new();
        fixed = gtk_fixed_new();
        gtk_widget_set_size_request(fixed, kWidth, height);
        gtk_container_add(GTK_CONTAINER(window), fixed);
        auto put = [&](GtkWidget* w, const DJDeckGUILayout::Rect& r) {
            gtk_widget_set_size_request(w, std::max(r.width, 1), std::max(r.height, 1));
            gtk_fixed_put(GTK_FIXED(fixed), w, r.x, r.y);
        };
        auto scale = [&](GtkOrientation orientation, const DJDeckGUILayout::Rect& r) {
            GtkWidget* s = gtk_scale_new_with_range(orientation, 0, 1000, 1);
            gtk_scale_set_draw_value(GTK_SCALE(s), FALSE);
            put(s, r);
            scales.push_back(s);
        };
        GtkWidget* title = gtk_label_new("A  Bench Generator - Pink Noise Groove  128.00 BPM  + 0:01:00.0");
        put(title, l.info);
        scale(GTK_ORIENTATION_HORIZONTAL, l.scrolling);
        scale(GTK_ORIENTATION_HORIZONTAL, l.overview);
        scale(GTK_ORIENTATION_HORIZONTAL, l.pitch);
        scale(GTK_ORIENTATION_HORIZONTAL, l.volume);
        const int band = (l.equaliser.width - 6) / 5;
        for (int b = 0; b < 5; ++b)
            scale(GTK_ORIENTATION_VERTICAL,
                  { l.equaliser.x + 1 + b * (band + 1), l.equaliser.y + 5, band, l.equaliser.height - 10 });
        meter = gtk_level_bar_new_for_interval(0, 100);
        put(meter, l.meter);
        const struct {
            const char* text;
            DJDeckGUILayout::Rect r;
        } buttons[] = { { "|<", l.jump }, { ">", l.play }, { "||", l.pause }, { "H", l.headphones },
                        { "Sync", l.sync }, { "-", l.bendDown }, { "+", l.bendUp }, { "Pitch", l.pitchLock } };
        for (const auto& b : buttons)
            put(gtk_button_new_with_label(b.text), b.r);
        // The cue row: five columns of three buttons, the lock, the length and the clock.
        const DJDeckGUILayout::Rect& cue = l.cuePanel;
        const int row = (cue.height - 4) / 3;
        for (int c = 0; c < 5; ++c)
            for (int r = 0; r < 3; ++r)
                put(gtk_button_new_with_label(r == 0 ? "Set" : r == 1 ? "L" : "x"),
                    { cue.x + 1 + 32 * c, cue.y + 1 + r * (row + 2), 30, row });
        put(gtk_button_new_with_label("Lock"), { cue.x + cue.width - 74, cue.y + 1, 36, 30 });
        put(gtk_spin_button_new_with_range(0, 11, 1), { cue.x + cue.width - 36, cue.y + 1, 36, 30 });
        put(gtk_label_new("0:01:00.00"), { cue.x + cue.width - 74, cue.y + 3 * row - 25, 74, 30 });
        gtk_widget_show_all(window);
        // Laid out by the program's loop, which the toolkit runs on.
        const int64_t deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
        while (gtk_widget_get_allocated_width(fixed) < kWidth && g_get_monotonic_time() < deadline) {
            BenchServeLoop();
            g_usleep(1000);
        }
        BenchServeLoop();
    }
    ~GtkPanel() { gtk_widget_destroy(window); }
    GtkPanel(const GtkPanel&) = delete;
    GtkPanel& operator=(const GtkPanel&) = delete;
};

void BM_PanelGtk(benchmark::State& state, int height)
{
    if (!BringUpDisplay()) {
        state.SkipWithError("no display");
        return;
    }
    GtkPanel p(height);
    BenchPaintFrame frame(kWidth, height);
    int i = 0;
    for (auto _ : state) {
        for (size_t s = 0; s < p.scales.size(); ++s)
            gtk_range_set_value(GTK_RANGE(p.scales[s]), (i * 7 + int(s) * 100) % 1000);
        gtk_level_bar_set_value(GTK_LEVEL_BAR(p.meter), i % 100);
        // A new value asks for a new layout, as the frame clock would run it.
        gtk_container_check_resize(GTK_CONTAINER(p.window));
        gtk_widget_draw(p.fixed, frame.cr);
        ++i;
    }
    cairo_surface_flush(frame.surface);
}

// Paints what the window has been asked to paint, now, as its frame would.
void PaintWindowNow(GtkWidget* widget)
{
    BenchServeLoop();
    if (GdkWindow* window = gtk_widget_get_window(gtk_widget_get_toplevel(widget))) {
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gdk_window_process_updates(window, TRUE);
        G_GNUC_END_IGNORE_DEPRECATIONS
    }
    gdk_display_flush(gdk_display_get_default());
}

void BM_PanelPlaying(benchmark::State& state)
{
    if (!BringUpDisplay()) {
        state.SkipWithError("no display");
        return;
    }
    Panel p(400);
    if (!p.ready) {
        state.SkipWithError("the panel could not be set up");
        return;
    }
    LDBMultiChannel<LdB<signed char>> levels;
    levels.SetCount(2);
    GtkWidget* view = p.panel.GetPlacedView();
    int i = 0;
    for (auto _ : state) {
        LSoundTime time(60000 + i * 30); // a console tick every 30 ms
        p.panel.djDeckNtfTime(time);
        levels[0] = LdB<signed char>(static_cast<signed char>(-(i % 40)));
        levels[1] = LdB<signed char>(static_cast<signed char>(-(i * 3 % 40)));
        p.panel.djDeckNtfLevel(levels);
        PaintWindowNow(view);
        // The next tick comes 30 ms later (the waveform repaints at most
        // every 16 ms); the wait costs no processor time.
        g_usleep(30000);
        ++i;
    }
    p.panel.Destroy();
}

gboolean DrawKept(GtkWidget*, cairo_t* cr, gpointer kept)
{
    cairo_set_source_surface(cr, static_cast<cairo_surface_t*>(kept), 0, 0);
    cairo_paint(cr);
    return TRUE;
}

void BM_KeptSurfaceArea(benchmark::State& state)
{
    if (!BringUpDisplay()) {
        state.SkipWithError("no display");
        return;
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* area = gtk_drawing_area_new();
    gtk_widget_set_size_request(area, kWidth, 400);
    gtk_container_add(GTK_CONTAINER(window), area);
    cairo_surface_t* kept = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, 400);
    {
        cairo_t* cr = cairo_create(kept);
        cairo_set_source_rgb(cr, 0.2, 0.25, 0.3);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    g_signal_connect(area, "draw", G_CALLBACK(DrawKept), kept);
    gtk_widget_show_all(window);
    const int64_t deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    while (!gtk_widget_get_mapped(area) && g_get_monotonic_time() < deadline) {
        BenchServeLoop();
        g_usleep(1000);
    }
    PaintWindowNow(area);
    for (auto _ : state) {
        gtk_widget_queue_draw(area);
        PaintWindowNow(area);
        g_usleep(30000);
    }
    gtk_widget_destroy(window);
    cairo_surface_destroy(kept);
}

} // namespace

// CPU time of the whole process: a loaded machine skews it far less than
// the wall clock.
BENCHMARK_CAPTURE(BM_PanelOurs, regular, 400)
    ->Name("DeckPanelPaint/Ours/600x400")
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PanelGtk, regular, 400)
    ->Name("DeckPanelPaint/GtkWidgets/600x400")
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PanelOurs, compact, 340)
    ->Name("DeckPanelPaint/Ours/600x340")
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PanelGtk, compact, 340)
    ->Name("DeckPanelPaint/GtkWidgets/600x340")
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_PanelPlaying)
    ->Name("DeckPanelPaint/Ours/playing-tick-600x400")
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeptSurfaceArea)
    ->Name("DeckPanelPaint/GtkDrawingAreaKeptSurface/playing-tick-600x400")
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);

BENCH_PAIRS_MAIN_CPU()
