// A stock library folder of 10,000 sounds: the stock window lists the
// folder's cached index (every row checked against the cache for
// "Downloaded"), sorts it by name descending and draws; beside the same rows
// (texts made beforehand) put into a bare GtkListStore, sorted on the name
// column and drawn. Needs a display (run under xvfb-run).
#include "BenchGtkList.h"
#include "BenchPairs.h"
#include "BenchTempFolder.h"
#include "LListView.h"
#include "LStockDialog.h"
#include "LStockLibrary.h"
#include "LUserSetting.h"
#include "EventLoop.h"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

constexpr int kSounds = 10000;
constexpr int kWidth = 800;
constexpr int kHeight = 600;

std::string SoundName(int i)
{
    char name[64];
    std::snprintf(name, sizeof name, "Sound %05d", int((uint64_t(i) * 7919u) % kSounds));
    return name;
}

bool BringUp()
{
    return std::getenv("DISPLAY") != nullptr && benchlist::BringUp();
}

// The cache holds the root index and the folder "big" with kSounds rows.
void MakeCache(const std::string& folder)
{
    const std::string cache = folder + "/cache";
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    LUserSettingSetString(kStockDataSection, kStockCacheLocationName, cache.c_str());
    LUserSettingSetString("StockDialog", "CurrentFolder", "big");
    LUserSettingSetString("StockDialog", "CurrentSelection", "");
    std::filesystem::create_directories(cache + "/big");
    std::ofstream(cache + "/index.csv") << "big/index.csv\n";
    std::ofstream rows(cache + "/big/index.csv");
    for (int i = 0; i < kSounds; ++i)
        rows << SoundName(i) << ",0:" << (10 + i % 50) << "," << (1 + i % 9) << ".1,Composer " << i % 97
             << ",Publisher " << i % 13 << "\n";
}

void DrawOnce(GtkWidget* widget)
{
    benchlist::DrawOnce(widget, kWidth, kHeight);
}

// Runs the stock window and times, each iteration, the listing of "big",
// its sort and a draw.
void BM_StockWindow(benchmark::State& state)
{
    if (!BringUp()) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    MakeCache(benchtemp::Folder("stock-list"));
    LStockDialog dialog(nullptr);
    std::string result;
    bool ran = false;
    std::function<void()> measure = [&] {
        if (LWindow::FrontmostModalWindow() != &dialog) {
            platform::EventLoop::Main().AddTimer(10, measure); // not up yet
            return;
        }
        ran = true;
        const int big = dialog.TVGetSel(LStockDialog::kIdTree);
        LListView* list = LListView::GetListView(dialog, LStockDialog::kIdList);
        if (list == nullptr || dialog.FolderOf(big) != "big") {
            state.SkipWithError("the window did not open on the cached folder");
            dialog.Close(kIdCancel);
            return;
        }
        for (auto _ : state) {
            const auto began = std::chrono::steady_clock::now();
            dialog.LoadFolder(big);
            list->Sort(0, false);
            DrawOnce(GTK_WIDGET(dialog.GetGtkWindow()));
            state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
            if (dialog.LVGetCount(LStockDialog::kIdList) != kSounds)
                state.SkipWithError("the folder did not list every sound");
        }
        dialog.Close(kIdCancel);
    };
    platform::EventLoop::Main().AddTimer(0, measure);
    dialog.Open(nullptr, result);
    if (!ran)
        state.SkipWithError("the window did not open");
}

void BM_GtkListStore(benchmark::State& state)
{
    if (!BringUp()) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    struct Row {
        std::string cells[6];
    };
    std::vector<Row> rows(kSounds);
    for (int i = 0; i < kSounds; ++i)
        rows[size_t(i)] = { { SoundName(i), "0:" + std::to_string(10 + i % 50), std::to_string(1 + i % 9) + ".1",
                              "Composer " + std::to_string(i % 97), "Publisher " + std::to_string(i % 13), "" } };
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), kWidth, kHeight);
    GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
    GtkWidget* view = gtk_tree_view_new();
    for (int c = 0; c < 6; ++c)
        gtk_tree_view_append_column(GTK_TREE_VIEW(view), gtk_tree_view_column_new_with_attributes(
                                                             "", gtk_cell_renderer_text_new(), "text", c, nullptr));
    gtk_container_add(GTK_CONTAINER(scroller), view);
    gtk_container_add(GTK_CONTAINER(window), scroller);
    gtk_widget_show_all(window);
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        GtkListStore* store = gtk_list_store_new(6, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING,
                                                 G_TYPE_STRING, G_TYPE_STRING);
        for (const Row& r : rows) {
            GtkTreeIter it;
            gtk_list_store_insert_with_values(store, &it, -1, 0, r.cells[0].c_str(), 1, r.cells[1].c_str(), 2,
                                              r.cells[2].c_str(), 3, r.cells[3].c_str(), 4, r.cells[4].c_str(), 5,
                                              r.cells[5].c_str(), -1);
        }
        gtk_tree_sortable_set_sort_column_id(GTK_TREE_SORTABLE(store), 0, GTK_SORT_DESCENDING);
        gtk_tree_view_set_model(GTK_TREE_VIEW(view), GTK_TREE_MODEL(store));
        g_object_unref(store);
        DrawOnce(window);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
    }
    gtk_widget_destroy(window);
}

} // namespace

BENCHMARK(BM_StockWindow)->Name("StockFolder10k/Ours")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_GtkListStore)->Name("StockFolder10k/GtkListStore")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

BENCH_PAIRS_MAIN()
