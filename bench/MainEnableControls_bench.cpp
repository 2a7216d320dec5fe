// The main window's control refresh, which runs after every key press and
// MIDI button, with a 50,000-track library of which 5,000 rows are selected:
// steady (nothing changed since the last refresh) and with the selection
// changing every time (1, 0 or 5,000 rows, so a dozen items change state).
// The peer sets the sensitivity of every item of a stock GtkMenuBar of the
// same items, as a plain toolkit program would. Target: ours under 1 ms.
// Needs a display (run under xvfb-run).

#include "BenchPairs.h"
#include "LGuiInit.h"
#include "MainDialog.h"
#include "MainMenuTable.h"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr long kTracks = 50000, kSelected = 5000;

bool Display()
{
    setenv("GDK_BACKEND", "x11", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    return LGuiInit();
}

// A library list of kTracks rows; every 17th track cannot be cached.
class BenchLibrary : public MainLibraryView {
public:
    long ItemCount() const override { return kTracks; }
    long SelectedCount() const override { return long(selected.size()); }
    long FirstSelectedRow() const override { return selected.empty() ? -1 : selected.front(); }
    long ItemIdOfRow(long row) const override { return row; }
    bool ItemFileExists(long) const override { return true; }
    void UpdateDeckColumn(long, int, bool) override { }
    std::vector<long> selected;
};

struct Window {
    Window()
    {
        for (long i = 0; i < kSelected; ++i)
            library.selected.push_back(i * 10 + 1);
        main.SetLibraryView(&library);
        ok = main.MainWindowInitWindow();
        if (ok)
            main.MainWindowInitCommon();
    }
    ~Window()
    {
        if (main.HasWindow()) {
            main.bSystemQuit = true;
            main.MainWindowDestroyCommon();
        }
    }
    BenchLibrary library;
    MainDialog main;
    bool ok = false;
};

Window& TheWindow()
{
    static Window window;
    return window;
}

void BM_OursSteady(benchmark::State& state)
{
    if (!Display() || !TheWindow().ok) {
        state.SkipWithError("no display");
        return;
    }
    MainDialog& main = TheWindow().main;
    main.EnableControls();
    for (auto _ : state)
        main.EnableControls();
}

void BM_OursSelectionChanging(benchmark::State& state)
{
    if (!Display() || !TheWindow().ok) {
        state.SkipWithError("no display");
        return;
    }
    Window& w = TheWindow();
    std::vector<long> all = w.library.selected;
    const std::vector<long> shapes[] = { all, { 1 }, {} };
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.library.selected = shapes[i++ % 3];
        state.ResumeTiming();
        w.main.EnableControls();
    }
    w.library.selected = all;
}

// A stock menu bar with the table's items, every item set each time.
void BM_PeerSetEveryItem(benchmark::State& state)
{
    if (!Display()) {
        state.SkipWithError("no display");
        return;
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* bar = gtk_menu_bar_new();
    gtk_container_add(GTK_CONTAINER(window), bar);
    std::vector<GtkWidget*> items;
    std::vector<GtkWidget*> menus = { bar };
    for (unsigned long i = 0; i < kMainMenuRows; ++i) {
        const LMenuItem& row = MainMenuTable()[i];
        if (row.id == -1 && row.text != nullptr) {
            GtkWidget* title = gtk_menu_item_new_with_label(row.text);
            GtkWidget* menu = gtk_menu_new();
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(title), menu);
            gtk_menu_shell_append(GTK_MENU_SHELL(menus.back()), title);
            menus.push_back(menu);
        } else if (row.id == -1) {
            menus.pop_back();
        } else if (row.id == 0) {
            gtk_menu_shell_append(GTK_MENU_SHELL(menus.back()), gtk_separator_menu_item_new());
        } else {
            GtkWidget* item = gtk_check_menu_item_new_with_label(row.text);
            gtk_menu_shell_append(GTK_MENU_SHELL(menus.back()), item);
            items.push_back(item);
        }
    }
    gtk_widget_show_all(window);
    bool on = false;
    for (auto _ : state) {
        on = !on;
        for (size_t i = 0; i < items.size(); ++i)
            gtk_widget_set_sensitive(items[i], on || i % 7 != 0);
    }
    gtk_widget_destroy(window);
}

} // namespace

BENCHMARK(BM_OursSteady)->Name("MainEnableControls/Ours/steady")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeerSetEveryItem)->Name("MainEnableControls/GtkSetEveryItem/steady")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OursSelectionChanging)->Name("MainEnableControls/Ours/changing")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeerSetEveryItem)->Name("MainEnableControls/GtkSetEveryItem/changing")->Unit(benchmark::kMicrosecond);

BENCH_PAIRS_MAIN()
