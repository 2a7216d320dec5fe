// A 50,000-track library shown and sorted: 50,000 rows of 12 texts filled
// through LListView (redraw suspended), drawn once, sorted by a text column
// and drawn again; beside the same job in a bare GtkListStore (detached while
// filling) sorted through GtkTreeSortable. The texts are made beforehand.
#include "BenchGtkList.h"
#include "BenchPairs.h"
#include "EventLoop.h"
#include "LControlFlags.h"
#include "LListView.h"
#include "LListViewHandlers.h"
#include "LProcessEventQueue.h"
#include "LWindow.h"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 50000;
// Tied to several places that must change together: the titled entries of kTable, the twelve texts
// made in Library, and the argument lists that add a row in BM_Ours and BM_Bare.
constexpr int kColumns = 12;
// The artist column. Its 4999 different names are spread over 50,000 rows, so each occurs 10 or 11
// times and the sort meets many equal keys.
constexpr int kSortColumn = 1;
constexpr int kListId = 10;
constexpr int kWidth = 1000;
constexpr int kHeight = 600;

// The entry with a null title ends the table for LVInit. Bare reads the same titles and widths but
// stops at kColumns, so it does not reach that entry.
const LVColDynamicGlobal kTable[] = {
    { "Title", 20, 1, true }, { "Artist", 15, 1, false }, { "Album", 15, 1, false }, { "Length", 6, 1, false },
    { "BPM", 6, 1, false },   { "Key", 4, 1, false },     { "Genre", 8, 1, false },  { "Year", 5, 1, false },
    { "Plays", 5, 1, false }, { "Deck", 4, 1, false },    { "Comment", 10, 1, false }, { "Path", 20, 1, false },
    { nullptr, -1, -1, false },
};

// Holds the finished texts for all rows, so neither benchmark spends timed work on building
// strings.
struct Library {
    std::vector<std::array<std::string, kColumns>> rows;
    Library()
    {
        rows.resize(kRows);
        for (int i = 0; i < kRows; ++i) {
            // 7919 and 50000 share no factor, so every number from 0 to 49999 turns up once in a
            // scattered, repeatable order: row 1 gets 7919 and row 7 gets 5433. Rows that were
            // already in order would make the sort unrealistic.
            const int n = int((uint64_t(i) * 7919u) % kRows);
            auto& r = rows[size_t(i)];
            r[0] = "Track " + std::to_string(n);
            r[1] = "Artist " + std::to_string((n * 31) % 4999);
            r[2] = "Album " + std::to_string(n % 3001);
            // Minutes run from 2 to 7 and seconds from 10 to 59, so the seconds have two digits
            // without padding: n = 65 gives "7:25".
            r[3] = std::to_string(2 + n % 6) + ":" + std::to_string(10 + n % 50);
            r[4] = std::to_string(80 + n % 90) + ".00";
            r[5] = std::to_string(1 + n % 12) + (n % 2 ? "A" : "B");
            r[6] = n % 3 ? "House" : "Techno";
            r[7] = std::to_string(1980 + n % 45);
            r[8] = std::to_string(n % 40);
            r[9] = n % 2 ? "A" : "B";
            r[10] = "Comment " + std::to_string(n % 777);
            r[11] = "/music/library/folder " + std::to_string(n % 200) + "/track " + std::to_string(n) + ".mp3";
        }
    }
};

// Built on the first call and shared, so both benchmarks insert identical texts. Each calls it
// before its loop, which keeps the building out of the timing.
const Library& TheLibrary()
{
    static Library library;
    return library;
}

void DrawOnce(GtkWidget* widget)
{
    benchlist::DrawOnce(widget, kWidth, kHeight);
}

// The list must be added before its columns are set up and the sorter is tied to it, as those
// calls find it by kListId. The list pointer is looked up last and stays null if the window cannot
// be made. The sorter is declared after the window and so is destroyed first.
struct Ours {
    LWindow window;
    LListViewSorter sorter;
    LListView* list = nullptr;
    Ours()
    {
        if (!benchlist::BringUp() || !window.CreateResizableModelessWindow(kWidth, kHeight))
            return;
        window.AddList(kListId, 0, 0, kWidth, kHeight, LListFlags { 1, 0, 0, 0, 0 });
        window.LVInit(kListId, kTable, nullptr);
        sorter.LVSorterInit(window, kListId);
        window.ShowWindow(true);
        list = LListView::GetListView(window, kListId);
    }
};

void BM_Ours(benchmark::State& state)
{
    static std::unique_ptr<Ours> ours = std::make_unique<Ours>();
    if (ours->list == nullptr) {
        state.SkipWithError("no display");
        return;
    }
    const Library& library = TheLibrary();
    LWindow& w = ours->window;
    GtkWidget* view = ours->list->GetView();
    double fillMs = 0, drawMs = 0, sortMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Returns to an empty list on column 0, ascending, so a pass does not begin with the
        // artist sort of the one before. The empty list is drawn while paused to keep this out of
        // the figures.
        w.LVClear(kListId);
        ours->list->Sort(0, true);
        DrawOnce(view);
        state.ResumeTiming();
        const int64_t t0 = g_get_monotonic_time();
        // Redraw is held back for the whole fill and resumed before t1 is read, so whatever
        // resuming costs counts as filling.
        w.LVSuspendRedraw(kListId);
        // The twelve texts of a row are followed by a null pointer cast to const char*, which
        // closes the argument list with the same type as the texts.
        for (const auto& r : library.rows)
            w.LVAddRow(kListId, r[0].c_str(), r[1].c_str(), r[2].c_str(), r[3].c_str(), r[4].c_str(), r[5].c_str(),
                       r[6].c_str(), r[7].c_str(), r[8].c_str(), r[9].c_str(), r[10].c_str(), r[11].c_str(),
                       static_cast<const char*>(nullptr));
        w.LVResumeRedraw(kListId);
        const int64_t t1 = g_get_monotonic_time();
        DrawOnce(view);
        const int64_t t2 = g_get_monotonic_time();
        // Timed apart from the draw after it, so sort_ms holds the sort call alone.
        ours->list->Sort(kSortColumn, true);
        const int64_t t3 = g_get_monotonic_time();
        DrawOnce(view);
        const int64_t t4 = g_get_monotonic_time();
        fillMs += double(t1 - t0) / 1000;
        // Adds the draw after the fill and the draw after the sort: 4000 and 6000 microseconds add
        // 10 ms. The sort between t2 and t3 is left out.
        drawMs += double(t2 - t1 + t4 - t3) / 1000;
        sortMs += double(t3 - t2) / 1000;
    }
    // The sums cover all passes, so they are divided by the iteration count to give the mean for
    // one pass.
    state.counters["fill_ms"] = fillMs / double(state.iterations());
    state.counters["draw_ms"] = drawMs / double(state.iterations());
    state.counters["sort_ms"] = sortMs / double(state.iterations());
    state.counters["rows"] = w.LVGetCount(kListId);
}

// The plain GTK counterpart, with one text column in the store for each column shown. The store
// pointer keeps the reference from creation, so the store survives being detached from the view. A
// null view tells BM_Bare to skip.
struct Bare {
    GtkWidget* window = nullptr;
    GtkWidget* view = nullptr;
    GtkListStore* store = nullptr;
    Bare()
    {
        if (!benchlist::BringUp())
            return;
        view = benchlist::NewBareListWindow(kWidth, kHeight, window);
        GType types[kColumns];
        for (GType& t : types)
            t = G_TYPE_STRING;
        store = gtk_list_store_newv(kColumns, types);
        for (int c = 0; c < kColumns; ++c) {
            GtkCellRenderer* renderer = gtk_cell_renderer_text_new();
            GtkTreeViewColumn* column =
                gtk_tree_view_column_new_with_attributes(kTable[c].szTitle, renderer, "text", c, nullptr);
            gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
            // Widths come from the same table through LListView's own conversion, so both lists
            // lay out columns of matching nominal width.
            gtk_tree_view_column_set_fixed_width(column, LListView::NominalWidthPixels(kTable[c].iWidth));
            gtk_tree_view_column_set_resizable(column, TRUE);
            // Links the header to the store column of the same number, so the view follows the
            // sort that BM_Bare sets on the store.
            gtk_tree_view_column_set_sort_column_id(column, c);
            gtk_tree_view_append_column(GTK_TREE_VIEW(view), column);
        }
        gtk_tree_view_set_model(GTK_TREE_VIEW(view), GTK_TREE_MODEL(store));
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
    const Library& library = TheLibrary();
    GtkTreeView* view = GTK_TREE_VIEW(bare->view);
    GtkTreeSortable* sortable = GTK_TREE_SORTABLE(bare->store);
    for (auto _ : state) {
        state.PauseTiming();
        // The store must be unsorted before it is refilled. If the artist sort of the last pass
        // were still active, each insertion would have to find its sorted place and the fill would
        // include sorting.
        gtk_tree_sortable_set_sort_column_id(sortable, GTK_TREE_SORTABLE_UNSORTED_SORT_COLUMN_ID, GTK_SORT_ASCENDING);
        gtk_list_store_clear(bare->store);
        DrawOnce(bare->view);
        state.ResumeTiming();
        // Keeps the store referenced while the view drops it; the unref after reattaching restores
        // the count.
        g_object_ref(bare->store);
        // Detaching spares the view a signal for every inserted row, the counterpart of suspending
        // redraw in BM_Ours.
        gtk_tree_view_set_model(view, nullptr);
        for (const auto& r : library.rows)
            gtk_list_store_insert_with_values(bare->store, nullptr, -1, 0, r[0].c_str(), 1, r[1].c_str(), 2,
                                              r[2].c_str(), 3, r[3].c_str(), 4, r[4].c_str(), 5, r[5].c_str(), 6,
                                              r[6].c_str(), 7, r[7].c_str(), 8, r[8].c_str(), 9, r[9].c_str(), 10,
                                              r[10].c_str(), 11, r[11].c_str(), -1);
        gtk_tree_view_set_model(view, GTK_TREE_MODEL(bare->store));
        g_object_unref(bare->store);
        DrawOnce(bare->view);
        // Setting the sort column makes the store sort all rows at once. No compare function was
        // set, so GTK uses its built-in comparison for text columns.
        gtk_tree_sortable_set_sort_column_id(sortable, kSortColumn, GTK_SORT_ASCENDING);
        DrawOnce(bare->view);
    }
    // Read after the last pass, so the report shows how many rows were really in the store; the
    // null parent means the top level.
    state.counters["rows"] = gtk_tree_model_iter_n_children(GTK_TREE_MODEL(bare->store), nullptr);
}

} // namespace

// Only the total time is comparable between the two, since BM_Bare does not split its pass into
// fill, draw and sort.
BENCHMARK(BM_Ours)->Name("Library50000/Ours")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Bare)->Name("Library50000/GtkListStore")->Unit(benchmark::kMillisecond)->Iterations(3);

BENCH_PAIRS_MAIN()
