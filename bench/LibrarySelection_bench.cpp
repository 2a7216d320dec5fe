// Select All on the audio library tab, then what every menu and command on
// the selection asks (the selected items, whether any can be cached, the
// context menu's rows), with 50,000 and 500,000 tracks; beside a bare
// GtkListStore of as many rows, all selected, whose selected rows are
// gathered as items. Targets: 100 ms at 50,000 rows, 1 s at 500,000.
// Needs a display (run under xvfb-run).
#include "BenchGtkList.h"
#include "BenchPairs.h"
#include "LListView.h"
#include "LPlayList.h"
#include "LUserSetting.h"
#include "LWindow.h"
#include "MainDialog.h"
#include "VAudioLibraryGui.h"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 600;

// Runs GTK events until none are pending, without blocking. The constructors call it so that
// showing and laying out the widgets is finished before timing starts.
void Pump()
{
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
}

// The panel belongs to main but is shown in host. As host is declared first, main is destroyed
// before the window its panel sits in. The list stays null when any step of the setup fails.
struct Ours {
    LWindow host;
    MainDialog main;
    LListView* list = nullptr;
    explicit Ours(int tracks)
    {
        if (!benchlist::BringUp() || !host.CreateResizableModelessWindow(kWidth, kHeight))
            return;
        LPlayList& library = main.GetAudioLibrary();
        for (int i = 0; i < tracks; ++i) {
            LPlayItem& item = library.AddSingleTrack(("/music/track " + std::to_string(i) + ".mp3").c_str());
            item.Attributes().SetString("title", ("Track " + std::to_string(i)).c_str());
            item.Attributes().SetString("bpm", std::to_string(80 + i % 90).c_str());
        }
        // Must follow the loop above, since the selection storage is sized from the number of
        // tracks already in the library.
        VAudioLibraryGui::ResizeTrackSelectionVector(library.GetCount());
        host.ShowWindow(true);
        if (!main.InitAudioLibraryPanel(host))
            return;
        main.GetAudioLibraryGui().MovePanel(0, 0, kWidth, kHeight);
        Pump();
        list = main.GetAudioLibraryGui().GetList();
    }
};

void BM_Ours(benchmark::State& state)
{
    // One fixture per track count, built on first use and kept, so the 50,000 and 500,000 cases do
    // not share a list. The lookup below inserts a null pointer for a new count, and the reference
    // to it is then filled in place.
    static std::map<int, std::unique_ptr<Ours>> made;
    const int tracks = int(state.range(0));
    std::unique_ptr<Ours>& ours = made[tracks];
    if (!ours)
        ours = std::make_unique<Ours>(tracks);
    // The row count is checked too, because a list that is only partly filled would give a time
    // for less work than the name promises.
    if (ours->list == nullptr || ours->list->GetCount() != tracks) {
        state.SkipWithError("no display");
        return;
    }
    // Set only after the early return above and deleted after the loop, so a skipped run does not
    // leave the setting behind.
    LUserSettingSetString("Settings", "CacheYesNo", "1");
    size_t gathered = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Clearing the view alone is not enough: UpdatePlayitemSelection is called after each
        // change so that the panel takes it over. Doing both while paused makes each pass start
        // with nothing selected in either place.
        gtk_tree_selection_unselect_all(gtk_tree_view_get_selection(GTK_TREE_VIEW(ours->list->GetView())));
        ours->main.GetAudioLibraryGui().UpdatePlayitemSelection();
        state.ResumeTiming();
        // The order matters: the view's selection changes first, the panel then picks it up, and
        // only after that do the questions to main see the new selection.
        ours->list->SelectAll();
        ours->main.GetAudioLibraryGui().UpdatePlayitemSelection();
        gathered = ours->main.GetSelectedLibraryItems().size();
        // DoNotOptimize makes the result count as used, so the compiler cannot drop the work
        // behind it.
        benchmark::DoNotOptimize(ours->main.CanAnySelectedTracksBeCached());
        benchmark::DoNotOptimize(ours->main.ContextMenuRows().size());
    }
    LUserSettingDeleteItem("Settings", "CacheYesNo");
    state.counters["rows"] = double(gathered);
}

// The items vector stands in for the library. Column 1 of the store holds each row's index into
// it, so row 7 leads to "/music/track 7.mp3". Only column 0 is displayed.
struct Bare {
    GtkWidget* window = nullptr;
    GtkWidget* view = nullptr;
    GtkListStore* store = nullptr;
    std::vector<std::string> items;
    explicit Bare(int tracks)
    {
        if (!benchlist::BringUp())
            return;
        // The helper returns the view and fills in window, which is shown at the end of the
        // constructor.
        view = benchlist::NewBareListWindow(kWidth, kHeight, window);
        store = gtk_list_store_new(2, G_TYPE_STRING, G_TYPE_INT);
        for (int i = 0; i < tracks; ++i) {
            items.push_back("/music/track " + std::to_string(i) + ".mp3");
            // Rows go in before the store is attached to the view, so the view handles no signal
            // per insertion.
            gtk_list_store_insert_with_values(store, nullptr, -1, 0, ("Track " + std::to_string(i)).c_str(), 1, i, -1);
        }
        GtkCellRenderer* renderer = gtk_cell_renderer_text_new();
        GtkTreeViewColumn* column = gtk_tree_view_column_new_with_attributes("Title", renderer, "text", 0, nullptr);
        gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
        gtk_tree_view_column_set_fixed_width(column, 300);
        gtk_tree_view_append_column(GTK_TREE_VIEW(view), column);
        gtk_tree_view_set_model(GTK_TREE_VIEW(view), GTK_TREE_MODEL(store));
        // A tree view starts in single selection mode, and selecting all rows requires multiple
        // mode.
        gtk_tree_selection_set_mode(gtk_tree_view_get_selection(GTK_TREE_VIEW(view)), GTK_SELECTION_MULTIPLE);
        gtk_widget_show_all(window);
        Pump();
    }
};

void BM_Bare(benchmark::State& state)
{
    static std::map<int, std::unique_ptr<Bare>> made;
    const int tracks = int(state.range(0));
    std::unique_ptr<Bare>& bare = made[tracks];
    if (!bare)
        bare = std::make_unique<Bare>(tracks);
    if (bare->view == nullptr) {
        state.SkipWithError("no display");
        return;
    }
    GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(bare->view));
    size_t gathered = 0;
    for (auto _ : state) {
        state.PauseTiming();
        gtk_tree_selection_unselect_all(selection);
        state.ResumeTiming();
        gtk_tree_selection_select_all(selection);
        GtkTreeModel* model = nullptr;
        // GTK returns a new list of new paths that the caller must free, while model is only
        // borrowed and must not be released.
        GList* rows = gtk_tree_selection_get_selected_rows(selection, &model);
        std::vector<const std::string*> chosen;
        for (GList* row = rows; row; row = row->next) {
            GtkTreeIter iter;
            gint index = 0;
            // Fails if the path no longer names a row; such a row is left out of the result.
            if (gtk_tree_model_get_iter(model, &iter, static_cast<GtkTreePath*>(row->data))) {
                gtk_tree_model_get(model, &iter, 1, &index, -1);
                // Stores pointers, not copies. They stay valid because items is not changed after
                // the constructor.
                chosen.push_back(&bare->items[size_t(index)]);
            }
        }
        // Frees each path as well as the list nodes. It is part of the timed work, since gathering
        // rows this way always requires it.
        g_list_free_full(rows, reinterpret_cast<GDestroyNotify>(gtk_tree_path_free));
        gathered = chosen.size();
    }
    state.counters["rows"] = double(gathered);
}

} // namespace

// Each Arg arrives as state.range(0). Both benchmarks need the same sizes, so that each result has
// its counterpart; the tenfold step also shows whether the time grows in proportion to the rows.
BENCHMARK(BM_Ours)->Name("LibrarySelectAll/Ours")->Arg(50000)->Arg(500000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Bare)
    ->Name("LibrarySelectAll/GtkListStore")
    ->Arg(50000)
    ->Arg(500000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

BENCH_PAIRS_MAIN()
