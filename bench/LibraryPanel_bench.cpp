// The audio library tab with 50,000 tracks: the panel fills its rows from
// the library (formatting every cell, search applied) and draws them, then
// sorts by BPM as numbers and draws again; beside the same rows put into a
// bare GtkListStore (texts made beforehand) sorted on the BPM column with a
// numeric sort function.
#include "BenchGtkList.h"
#include "BenchPairs.h"
#include "LListView.h"
#include "LPlayList.h"
#include "LWindow.h"
#include "VAudioLibraryGui.h"
#include "VLibraryRows.h"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Used both as the number of tracks and as the modulus in FillLibrary. The shuffle there covers
// each number once only while this value shares no factor with 7919.
constexpr int kTracks = 50000;
constexpr int kWidth = 1200;
constexpr int kHeight = 700;

// Both benchmarks draw through this helper, so the two views are painted at the same size and
// their times stay comparable.
void DrawOnce(GtkWidget* widget)
{
    benchlist::DrawOnce(widget, kWidth, kHeight);
}

void FillLibrary(LPlayList& library)
{
    for (int i = 0; i < kTracks; ++i) {
        // 7919 and 50000 share no factor, so n takes each value from 0 to 49999 exactly once, in a
        // scattered but repeatable order: i = 1 gives 7919 and i = 7 gives 55433 % 50000 = 5433.
        // The sort therefore gets unsorted input that is the same on each run.
        const int n = int((uint64_t(i) * 7919u) % kTracks);
        LPlayItem& item = library.AddSingleTrack(("/music/folder " + std::to_string(n % 200) + "/track " +
                                                  std::to_string(n) + ".mp3").c_str());
        LItemAttributes& a = item.Attributes();
        a.SetString("title", ("Track " + std::to_string(n)).c_str());
        a.SetString("artist", ("Artist " + std::to_string((n * 31) % 4999)).c_str());
        a.SetString("album", ("Album " + std::to_string(n % 3001)).c_str());
        a.SetString("comment", n % 5 ? "" : "warm-up");
        // The length is a count of samples, matching the sample rate set below: 120 to 419 seconds
        // times 44100, at most 18,477,900, which fits an int.
        a.SetInt("length", 44100 * (120 + n % 300));
        a.SetString("samplerate", "44100");
        a.SetInt("playtimes", n % 40);
        // The fraction is not padded, so n = 5 gives "85.5" and n = 50 gives "130.50". Whole parts
        // run from 80 to 169, so comparing as text would put "130.50" before "85.5". Only 900
        // different values occur, so the sort also meets many ties.
        a.SetString("bpm", (std::to_string(80 + n % 90) + "." + std::to_string(n % 100)).c_str());
        a.SetString("feedto", n % 2 ? "Deck B" : "Deck A");
    }
}

// Holds the real panel with its window and library. The list pointer is set last and stays null if
// any step fails, which is how BM_Ours knows to skip. The window and library are declared before
// the panel, so they are destroyed after it.
struct Ours {
    LWindow window;
    LPlayList library;
    VAudioLibraryGui gui { VAudioLibraryGui::kDockedListId, nullptr };
    LListView* list = nullptr;
    Ours()
    {
        if (!benchlist::BringUp() || !window.CreateResizableModelessWindow(kWidth, kHeight))
            return;
        FillLibrary(library);
        // This is a static call, so the selection storage belongs to the class and not to this
        // panel. It is sized after the library is filled, because the count is read here.
        VAudioLibraryGui::ResizeTrackSelectionVector(library.GetCount());
        window.ShowWindow(true);
        if (!gui.Init(window, library))
            return;
        gui.MovePanel(0, 0, kWidth, kHeight);
        list = gui.GetList();
    }
};

void BM_Ours(benchmark::State& state)
{
    // Built on the first call and kept for later ones, so making 50,000 tracks stays outside the
    // timed loop.
    static std::unique_ptr<Ours> ours = std::make_unique<Ours>();
    if (ours->list == nullptr) {
        state.SkipWithError("no display");
        return;
    }
    GtkWidget* view = ours->list->GetView();
    double fillMs = 0, sortMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass starts from an empty list sorted on column 0, not from the BPM order the
        // previous pass left. Drawing it while the timer is paused keeps that cleanup out of the
        // fill time.
        ours->list->RemoveAll();
        ours->list->Sort(0, true);
        DrawOnce(view);
        state.ResumeTiming();
        const int64_t t0 = g_get_monotonic_time();
        ours->gui.RefreshLibraryList();
        DrawOnce(view);
        const int64_t t1 = g_get_monotonic_time();
        // The false asks for descending order, the counterpart of GTK_SORT_DESCENDING in BM_Bare.
        ours->list->HeaderSortChanged(libraryrows::kBPM, false);
        // Drawn before t2 is read, so sort_ms covers the sort and the repaint after it, just as
        // fill_ms includes the first draw.
        DrawOnce(view);
        const int64_t t2 = g_get_monotonic_time();
        // The clock counts microseconds, so dividing by 1000 gives milliseconds: a difference of
        // 250,000 adds 250.
        fillMs += double(t1 - t0) / 1000;
        sortMs += double(t2 - t1) / 1000;
    }
    state.counters["fill_ms"] = fillMs / double(state.iterations());
    state.counters["sort_ms"] = sortMs / double(state.iterations());
    state.counters["rows"] = ours->list->GetCount();
}

// Keeps only the formatted rows. The library they come from is local to the constructor, so
// formatting costs nothing in the timed loop. A null view means there was no display.
struct Bare {
    GtkWidget* window = nullptr;
    GtkWidget* view = nullptr;
    GtkListStore* store = nullptr;
    std::vector<libraryrows::Cells> rows;
    Bare()
    {
        if (!benchlist::BringUp())
            return;
        LPlayList library;
        FillLibrary(library);
        for (const LPlayItem* item = library.GetFirst(); item; item = item->next) {
            rows.emplace_back();
            libraryrows::FormatRow(*item, rows.back());
        }
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window), kWidth, kHeight);
        GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
        view = gtk_tree_view_new();
        // Lets GTK assume one height for all rows instead of measuring each one. It requires fixed
        // sizing on every column, so the loop below sets that before appending a column.
        gtk_tree_view_set_fixed_height_mode(GTK_TREE_VIEW(view), TRUE);
        GType types[libraryrows::kColumnCount];
        for (GType& t : types)
            t = G_TYPE_STRING;
        store = gtk_list_store_newv(libraryrows::kColumnCount, types);
        // Without this function the store would compare the BPM cells as text. It uses the same
        // CompareNumeric helper that the library rows provide.
        gtk_tree_sortable_set_sort_func(
            GTK_TREE_SORTABLE(store), libraryrows::kBPM,
            [](GtkTreeModel* model, GtkTreeIter* a, GtkTreeIter* b, gpointer) -> gint {
                gchar* x = nullptr;
                gchar* y = nullptr;
                // For a string column gtk_tree_model_get hands back a newly allocated copy, so
                // both texts must be freed after the comparison.
                gtk_tree_model_get(model, a, libraryrows::kBPM, &x, -1);
                gtk_tree_model_get(model, b, libraryrows::kBPM, &y, -1);
                const int r = libraryrows::CompareNumeric(x, y);
                g_free(x);
                g_free(y);
                return r;
            },
            nullptr, nullptr);
        for (int c = 0; c < libraryrows::kColumnCount; ++c) {
            GtkCellRenderer* renderer = gtk_cell_renderer_text_new();
            GtkTreeViewColumn* column = gtk_tree_view_column_new_with_attributes("C", renderer, "text", c, nullptr);
            gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
            gtk_tree_view_column_set_fixed_width(column, 120);
            gtk_tree_view_append_column(GTK_TREE_VIEW(view), column);
        }
        gtk_tree_view_set_model(GTK_TREE_VIEW(view), GTK_TREE_MODEL(store));
        gtk_container_add(GTK_CONTAINER(scroll), view);
        gtk_container_add(GTK_CONTAINER(window), scroll);
        gtk_widget_show_all(window);
    }
};

void BM_Bare(benchmark::State& state)
{
    static std::unique_ptr<Bare> bare = std::make_unique<Bare>();
    if (bare->view == nullptr) {
        state.SkipWithError("no display");
        return;
    }
    GtkTreeView* view = GTK_TREE_VIEW(bare->view);
    GtkTreeSortable* sortable = GTK_TREE_SORTABLE(bare->store);
    for (auto _ : state) {
        state.PauseTiming();
        // Sorting is switched off before the refill. Otherwise, from the second pass on, each
        // inserted row would be placed by BPM at once and the sort would be paid for during the
        // fill.
        gtk_tree_sortable_set_sort_column_id(sortable, GTK_TREE_SORTABLE_UNSORTED_SORT_COLUMN_ID, GTK_SORT_ASCENDING);
        gtk_list_store_clear(bare->store);
        DrawOnce(bare->view);
        state.ResumeTiming();
        // Holds the store while the view lets go of its own reference. The unref after reattaching
        // balances it, so the count is unchanged from pass to pass.
        g_object_ref(bare->store);
        // With no model attached, the view does not have to react to each of the 50,000
        // insertions.
        gtk_tree_view_set_model(view, nullptr);
        // Position -1 appends. The column and value pairs are written out for columns 0 to 8 and
        // closed by -1, so a change to the columns must be repeated here by hand.
        for (const auto& r : bare->rows)
            gtk_list_store_insert_with_values(bare->store, nullptr, -1, 0, r[0].c_str(), 1, r[1].c_str(), 2,
                                              r[2].c_str(), 3, r[3].c_str(), 4, r[4].c_str(), 5, r[5].c_str(), 6,
                                              r[6].c_str(), 7, r[7].c_str(), 8, r[8].c_str(), -1);
        gtk_tree_view_set_model(view, GTK_TREE_MODEL(bare->store));
        g_object_unref(bare->store);
        DrawOnce(bare->view);
        gtk_tree_sortable_set_sort_column_id(sortable, libraryrows::kBPM, GTK_SORT_DESCENDING);
        DrawOnce(bare->view);
    }
    // A null parent makes GTK count the top-level rows, which for a list store is all of them.
    state.counters["rows"] = gtk_tree_model_iter_n_children(GTK_TREE_MODEL(bare->store), nullptr);
}

} // namespace

// The iteration count is fixed at 3, so the averages in the counters are taken over three passes.
BENCHMARK(BM_Ours)->Name("LibraryTab50000/Ours")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Bare)->Name("LibraryTab50000/GtkListStore")->Unit(benchmark::kMillisecond)->Iterations(3);

BENCH_PAIRS_MAIN()
