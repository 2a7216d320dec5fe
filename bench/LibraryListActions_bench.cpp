// What a user does to a big library list, at 50,000 and 500,000 tracks: Select
// All (and a click on one row after it), a sort on a header click, one key typed in the search box (also right
// after a track changed, and with every track selected), and clearing the
// search; each with the draw that follows, all on the main thread. Beside
// the same rows in a bare GtkListStore seen through a GtkTreeModelFilter (the
// search) and a GtkTreeModelSort (the header sort). Also prints the memory a
// track costs each way, less the bytes of its texts (each track with the
// thirteen attributes an import gives it). Goals at 500,000 tracks:
// every action under 300 ms, growing no faster than n log n from 50,000;
// under 1.5 KB a track beyond the texts. Needs a display (xvfb-run).
#include "BenchGtkList.h"
#include "BenchPairs.h"
#include "LListView.h"
#include "LPlayList.h"
#include "LWindow.h"
#include "MainDialog.h"
#include "VAudioLibraryGui.h"
#include "VLibraryRows.h"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 1200;
constexpr int kHeight = 700;
constexpr const char* kSearchKey = "7"; // in about a third of the rows

void DrawOnce(GtkWidget* widget)
{
    benchlist::DrawOnce(widget, kWidth, kHeight);
}

double ResidentBytes()
{
    long pages = 0, resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr)
        return 0;
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
        resident = 0;
    std::fclose(statm);
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

// One track's path and attributes, the same for both sides.
struct Track {
    std::string path, title, artist, album, comment, bpm, feedTo;
    int length = 0;
    int plays = 0;
    explicit Track(int i)
    {
        const int n = int((uint64_t(i) * 7919u) % 1000003u);
        path = "/music/folder " + std::to_string(n % 200) + "/track " + std::to_string(n) + ".mp3";
        title = "Track " + std::to_string(n);
        artist = "Artist " + std::to_string((n * 31) % 4999);
        album = "Album " + std::to_string(n % 3001);
        comment = n % 5 ? "" : "warm-up";
        bpm = std::to_string(80 + n % 90) + "." + std::to_string(n % 100);
        length = 44100 * (120 + n % 300);
        plays = n % 40;
        feedTo = n % 2 ? "Deck B" : "Deck A";
    }
    // The path is kept twice: as the item's and as its original path.
    size_t TextBytes() const
    {
        return 2 * path.size() + title.size() + artist.size() + album.size() + comment.size() + bpm.size() +
               feedTo.size();
    }
};

struct Ours {
    LWindow host;
    MainDialog main;
    LListView* list = nullptr;
    double bytesPerTrack = 0;
    double textBytesPerTrack = 0;
    explicit Ours(int tracks)
    {
        if (!benchlist::BringUp() || !host.CreateResizableModelessWindow(kWidth, kHeight))
            return;
        host.ShowWindow(true);
        DrawOnce(host.GetGtkWindow());
        const double before = ResidentBytes();
        size_t texts = 0;
        LPlayList& library = main.GetAudioLibrary();
        for (int i = 0; i < tracks; ++i) {
            const Track t(i);
            texts += t.TextBytes();
            LItemAttributes& a = library.AddSingleTrack(t.path.c_str()).Attributes();
            a.SetString("title", t.title.c_str());
            a.SetString("artist", t.artist.c_str());
            a.SetString("album", t.album.c_str());
            a.SetString("comment", t.comment.c_str());
            a.SetInt("length", t.length);
            a.SetString("samplerate", "44100");
            a.SetInt("playtimes", t.plays);
            a.SetString("bpm", t.bpm.c_str());
            // The rest of what an import gives a track.
            a.SetInt("beatoffset", t.plays * 11);
            a.SetString("feedto", t.feedTo.c_str());
            a.SetString("filepathvalid", "1");
            a.SetString("originalfilepath", t.path.c_str());
            a.SetString("version", "2");
        }
        VAudioLibraryGui::ResizeTrackSelectionVector(library.GetCount());
        if (!main.InitAudioLibraryPanel(host))
            return;
        main.GetAudioLibraryGui().MovePanel(0, 0, kWidth, kHeight);
        list = main.GetAudioLibraryGui().GetList();
        DrawOnce(list->GetView());
        bytesPerTrack = (ResidentBytes() - before) / tracks;
        textBytesPerTrack = double(texts) / tracks;
    }
};

// Each size's window, made by its first case and kept for the others. They
// go before main returns: torn down by the exit handlers, they wrote their
// columns' settings through the settings' own statics, already destroyed.
std::map<int, std::unique_ptr<Ours>>& MadeOurs()
{
    static std::map<int, std::unique_ptr<Ours>> made;
    return made;
}

Ours* OursFor(benchmark::State& state)
{
    const int tracks = int(state.range(0));
    std::unique_ptr<Ours>& ours = MadeOurs()[tracks];
    if (!ours)
        ours = std::make_unique<Ours>(tracks);
    if (ours->list == nullptr) {
        state.SkipWithError("no display");
        return nullptr;
    }
    return ours.get();
}

double ThreadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
}

double MsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The search box as a key leaves it, and what the window does on its change.
void Search(Ours& ours, const char* text)
{
    ours.main.GetAudioLibraryGui().SetSearchText(text);
    ours.main.RefreshAudioLibrary();
}

// With the timing paused: clears the search, then times one key and the
// draw after it (the timing left running).
double TimeOneKey(benchmark::State& state, Ours& ours)
{
    Search(ours, "");
    DrawOnce(ours.list->GetView());
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    Search(ours, kSearchKey);
    DrawOnce(ours.list->GetView());
    return MsSince(start);
}

void BM_OursSelectAll(benchmark::State& state)
{
    Ours* ours = OursFor(state);
    if (ours == nullptr)
        return;
    VAudioLibraryGui& gui = ours->main.GetAudioLibraryGui();
    size_t gathered = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ours->list->SetCurSel(-1);
        gui.UpdatePlayitemSelection();
        DrawOnce(ours->list->GetView());
        state.ResumeTiming();
        ours->list->SelectAll();
        gui.UpdatePlayitemSelection();
        gathered = ours->main.GetSelectedLibraryItems().size();
        DrawOnce(ours->list->GetView());
    }
    state.counters["rows"] = double(gathered);
}

// A plain click on a row after Select All: only that row stays selected.
void BM_OursClickAfterSelectAll(benchmark::State& state)
{
    Ours* ours = OursFor(state);
    if (ours == nullptr)
        return;
    GtkTreeView* tree = GTK_TREE_VIEW(ours->list->GetView());
    GdkRectangle row {};
    GtkTreePath* third = gtk_tree_path_new_from_indices(2, -1);
    gtk_tree_view_get_background_area(tree, third, nullptr, &row);
    gtk_tree_path_free(third);
    double cpuMs = 1e9;
    int selected = 0;
    // Clicks a second apart, as a user's: none is the second of a double click.
    guint32 time = guint32(g_get_monotonic_time() / 1000);
    for (auto _ : state) {
        time += 1000;
        state.PauseTiming();
        ours->list->SelectAll();
        DrawOnce(ours->list->GetView());
        state.ResumeTiming();
        const double cpu = ThreadCpuMs();
        for (const GdkEventType type : { GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE }) {
            GdkEvent* event = gdk_event_new(type);
            event->any.window = GDK_WINDOW(g_object_ref(gtk_tree_view_get_bin_window(tree)));
            event->any.send_event = TRUE;
            event->button.button = 1;
            event->button.x = 20;
            event->button.y = row.y + row.height / 2;
            event->button.time = time;
            event->button.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
            gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
            gtk_main_do_event(event);
            gdk_event_free(event);
        }
        DrawOnce(ours->list->GetView());
        cpuMs = std::min(cpuMs, ThreadCpuMs() - cpu);
        selected = ours->list->GetSelCount();
    }
    state.counters["selected"] = selected; // 1: the clicked row alone
    state.counters["cpu_ms"] = cpuMs;
    ours->list->SetCurSel(-1);
    ours->main.GetAudioLibraryGui().UpdatePlayitemSelection();
}

// By BPM (as numbers) and by title in turn, as header clicks. The first
// click on a column also makes its sort keys, which the list keeps until
// it is filled again (a search typed and cleared drops every row's keys).
// refillFirst: the list is filled again before each click, so every click
// makes its column's keys from the tracks (the slowest); else the fastest
// is a click on a column sorted before.
void SortClicks(benchmark::State& state, bool refillFirst)
{
    Ours* ours = OursFor(state);
    if (ours == nullptr)
        return;
    bool byBpm = false;
    double fastest = 1e9, slowest = 0;
    for (auto _ : state) {
        if (refillFirst) {
            state.PauseTiming();
            ours->main.RefreshAudioLibrary();
            DrawOnce(ours->list->GetView());
            state.ResumeTiming();
        }
        byBpm = !byBpm;
        const auto start = std::chrono::steady_clock::now();
        ours->list->HeaderSortChanged(byBpm ? libraryrows::kBPM : libraryrows::kTitle, true);
        ours->main.CmAudioSortCompleted();
        DrawOnce(ours->list->GetView());
        const double ms = MsSince(start);
        fastest = std::min(fastest, ms);
        slowest = std::max(slowest, ms);
    }
    state.counters["rows"] = ours->list->GetCount();
    state.counters[refillFirst ? "slowest_ms" : "fastest_ms"] = refillFirst ? slowest : fastest;
}

void BM_OursSort(benchmark::State& state)
{
    SortClicks(state, false);
}

void BM_OursSortFirstClick(benchmark::State& state)
{
    SortClicks(state, true);
}

// The first key after a library change also makes the search's packed copy
// of the texts: the fastest iteration is the key a user types next.
void BM_OursSearchKey(benchmark::State& state)
{
    Ours* ours = OursFor(state);
    if (ours == nullptr)
        return;
    double fastest = 1e9;
    for (auto _ : state) {
        state.PauseTiming();
        fastest = std::min(fastest, TimeOneKey(state, *ours));
    }
    state.counters["rows"] = ours->list->GetCount();
    state.counters["fastest_ms"] = fastest;
    Search(*ours, "");
}

// A key typed after one track changed (its comment edited and a play counted,
// as between two searches while a set plays): the search's packed texts take
// that track again instead of every track's.
void BM_OursSearchKeyAfterChange(benchmark::State& state)
{
    Ours* ours = OursFor(state);
    if (ours == nullptr)
        return;
    // One key first: the search's texts are packed for this library.
    Search(*ours, kSearchKey);
    double slowest = 0;
    int edited = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Search(*ours, "");
        const int row = int((uint64_t(++edited) * 104729u) % uint64_t(ours->list->GetCount()));
        ours->main.CmSetTrackComment(row, ("edited " + std::to_string(edited)).c_str());
        ours->main.IncreasePlayCount(row);
        DrawOnce(ours->list->GetView());
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        Search(*ours, kSearchKey);
        DrawOnce(ours->list->GetView());
        slowest = std::max(slowest, MsSince(start));
    }
    state.counters["rows"] = ours->list->GetCount();
    state.counters["slowest_ms"] = slowest;
    Search(*ours, "");
}

// A key typed after an import of 100 tracks and tag reads of 100 others (the
// library changed behind the list, nobody telling the search): the packed
// texts take those 200 tracks again, not every track's.
void BM_OursSearchKeyAfterImport(benchmark::State& state)
{
    Ours* ours = OursFor(state);
    if (ours == nullptr)
        return;
    LPlayList& library = ours->main.GetAudioLibrary();
    Search(*ours, kSearchKey); // packed for this library
    double slowest = 0;
    int imported = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Search(*ours, "");
        for (int k = 0; k < 100; ++k, ++imported) {
            const Track t(int(library.GetCount()));
            LItemAttributes& a = library.AddSingleTrack(t.path.c_str()).Attributes();
            a.SetString("title", t.title.c_str());
            a.SetString("artist", t.artist.c_str());
            a.SetString("album", t.album.c_str());
            a.SetString("bpm", t.bpm.c_str());
            const int read = int((uint64_t(imported) * 104729u) % uint64_t(library.GetCount()));
            library.FindByOrder(read)->Attributes().SetString("title", ("re-read " + std::to_string(imported)).c_str());
        }
        VAudioLibraryGui::ResizeTrackSelectionVector(library.GetCount());
        slowest = std::max(slowest, TimeOneKey(state, *ours));
    }
    state.counters["rows"] = ours->list->GetCount();
    state.counters["slowest_ms"] = slowest;
    Search(*ours, "");
}

void BM_OursClearSearch(benchmark::State& state)
{
    Ours* ours = OursFor(state);
    if (ours == nullptr)
        return;
    double fastest = 1e9;
    for (auto _ : state) {
        state.PauseTiming();
        Search(*ours, kSearchKey);
        DrawOnce(ours->list->GetView());
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        Search(*ours, "");
        DrawOnce(ours->list->GetView());
        fastest = std::min(fastest, MsSince(start));
    }
    state.counters["rows"] = ours->list->GetCount();
    state.counters["fastest_ms"] = fastest;
}

// A key and its clearing while every track is selected (Select All first):
// each shown row stays selected, so the view's selection follows the rows.
void BM_OursSearchAllSelected(benchmark::State& state)
{
    Ours* ours = OursFor(state);
    if (ours == nullptr)
        return;
    Search(*ours, "");
    ours->list->SelectAll();
    ours->main.GetAudioLibraryGui().UpdatePlayitemSelection();
    DrawOnce(ours->list->GetView());
    // Wall and main-thread CPU: on a shared host the wall time is mostly waiting for a core.
    double fastestKey = 1e9, fastestClear = 1e9, keyCpu = 1e9, clearCpu = 1e9;
    int selectedShown = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        double cpu = ThreadCpuMs();
        Search(*ours, kSearchKey);
        DrawOnce(ours->list->GetView());
        fastestKey = std::min(fastestKey, MsSince(start));
        keyCpu = std::min(keyCpu, ThreadCpuMs() - cpu);
        selectedShown = ours->list->GetSelCount() == ours->list->GetCount() ? ours->list->GetCount() : -1;
        start = std::chrono::steady_clock::now();
        cpu = ThreadCpuMs();
        Search(*ours, "");
        DrawOnce(ours->list->GetView());
        fastestClear = std::min(fastestClear, MsSince(start));
        clearCpu = std::min(clearCpu, ThreadCpuMs() - cpu);
    }
    state.counters["selected_shown"] = selectedShown; // -1: a shown row lost its selection
    state.counters["key_ms"] = fastestKey;
    state.counters["clear_ms"] = fastestClear;
    state.counters["key_cpu_ms"] = keyCpu;
    state.counters["clear_cpu_ms"] = clearCpu;
    ours->list->SetCurSel(-1);
    ours->main.GetAudioLibraryGui().UpdatePlayitemSelection();
}

void BM_OursMemory(benchmark::State& state)
{
    Ours* ours = OursFor(state);
    if (ours == nullptr)
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(ours->list->GetCount());
    state.counters["bytes_per_track"] = ours->bytesPerTrack;
    state.counters["text_bytes_per_track"] = ours->textBytesPerTrack;
    state.counters["beyond_texts"] = ours->bytesPerTrack - ours->textBytesPerTrack;
}

// The peer: a GtkListStore of the cells, filtered by the search and sorted
// by a header through the toolkit's own models.
enum BareColumn { kBareTitle, kBareComment, kBareArtist, kBareAlbum, kBareLength, kBarePlays, kBareBpm, kBareColumns };

struct Bare {
    GtkWidget* window = nullptr;
    GtkWidget* view = nullptr;
    GtkListStore* store = nullptr;
    GtkTreeModel* filter = nullptr;
    GtkTreeModel* sorted = nullptr;
    std::string search;
    std::vector<std::string> paths;
    double bytesPerTrack = 0;
    double textBytesPerTrack = 0;

    static gboolean Visible(GtkTreeModel* model, GtkTreeIter* iter, gpointer data)
    {
        const std::string& search = static_cast<Bare*>(data)->search;
        if (search.empty())
            return TRUE;
        bool found = false;
        for (int column : { kBareTitle, kBareComment, kBareArtist, kBareAlbum }) {
            gchar* text = nullptr;
            gtk_tree_model_get(model, iter, column, &text, -1);
            if (text != nullptr) {
                gchar* folded = g_utf8_casefold(text, -1);
                found = found || std::strstr(folded, search.c_str()) != nullptr;
                g_free(folded);
                g_free(text);
            }
        }
        return found;
    }

    explicit Bare(int tracks)
    {
        if (!benchlist::BringUp())
            return;
        view = benchlist::NewBareListWindow(kWidth, kHeight, window);
        gtk_widget_show_all(window);
        DrawOnce(window);
        const double before = ResidentBytes();
        size_t texts = 0;
        std::array<GType, kBareColumns> types {};
        types.fill(G_TYPE_STRING);
        store = gtk_list_store_newv(kBareColumns, types.data());
        paths.reserve(size_t(tracks));
        for (int i = 0; i < tracks; ++i) {
            const Track t(i);
            texts += t.TextBytes();
            paths.push_back(t.path);
            const std::string length = libraryrows::LengthText(std::to_string(t.length).c_str(), "44100");
            gtk_list_store_insert_with_values(store, nullptr, -1, kBareTitle, t.title.c_str(), kBareComment,
                                              t.comment.c_str(), kBareArtist, t.artist.c_str(), kBareAlbum,
                                              t.album.c_str(), kBareLength, length.c_str(), kBarePlays,
                                              std::to_string(t.plays).c_str(), kBareBpm, t.bpm.c_str(), -1);
        }
        filter = gtk_tree_model_filter_new(GTK_TREE_MODEL(store), nullptr);
        gtk_tree_model_filter_set_visible_func(GTK_TREE_MODEL_FILTER(filter), Visible, this, nullptr);
        sorted = gtk_tree_model_sort_new_with_model(filter);
        for (int c = 0; c < kBareColumns; ++c) {
            GtkCellRenderer* renderer = gtk_cell_renderer_text_new();
            GtkTreeViewColumn* column = gtk_tree_view_column_new_with_attributes("", renderer, "text", c, nullptr);
            gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
            gtk_tree_view_column_set_fixed_width(column, 120);
            gtk_tree_view_column_set_sort_column_id(column, c);
            gtk_tree_view_append_column(GTK_TREE_VIEW(view), column);
        }
        gtk_tree_view_set_model(GTK_TREE_VIEW(view), sorted);
        gtk_tree_selection_set_mode(gtk_tree_view_get_selection(GTK_TREE_VIEW(view)), GTK_SELECTION_MULTIPLE);
        DrawOnce(view);
        bytesPerTrack = (ResidentBytes() - before) / tracks;
        textBytesPerTrack = double(texts) / tracks;
    }

    void Search(const char* text)
    {
        gchar* folded = g_utf8_casefold(text, -1);
        search = folded;
        g_free(folded);
        gtk_tree_model_filter_refilter(GTK_TREE_MODEL_FILTER(filter));
    }
};

Bare* BareFor(benchmark::State& state)
{
    static std::map<int, std::unique_ptr<Bare>> made;
    const int tracks = int(state.range(0));
    std::unique_ptr<Bare>& bare = made[tracks];
    if (!bare)
        bare = std::make_unique<Bare>(tracks);
    if (bare->view == nullptr) {
        state.SkipWithError("no display");
        return nullptr;
    }
    return bare.get();
}

void BM_BareSelectAll(benchmark::State& state)
{
    Bare* bare = BareFor(state);
    if (bare == nullptr)
        return;
    GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(bare->view));
    size_t gathered = 0;
    for (auto _ : state) {
        state.PauseTiming();
        gtk_tree_selection_unselect_all(selection);
        DrawOnce(bare->view);
        state.ResumeTiming();
        gtk_tree_selection_select_all(selection);
        GList* rows = gtk_tree_selection_get_selected_rows(selection, nullptr);
        gathered = g_list_length(rows);
        g_list_free_full(rows, reinterpret_cast<GDestroyNotify>(gtk_tree_path_free));
        DrawOnce(bare->view);
    }
    state.counters["rows"] = double(gathered);
}

void BM_BareSort(benchmark::State& state)
{
    Bare* bare = BareFor(state);
    if (bare == nullptr)
        return;
    bool byBpm = false;
    for (auto _ : state) {
        byBpm = !byBpm;
        gtk_tree_sortable_set_sort_column_id(GTK_TREE_SORTABLE(bare->sorted), byBpm ? kBareBpm : kBareTitle,
                                             GTK_SORT_ASCENDING);
        DrawOnce(bare->view);
    }
    state.counters["rows"] = gtk_tree_model_iter_n_children(bare->sorted, nullptr);
}

void BM_BareSearchKey(benchmark::State& state)
{
    Bare* bare = BareFor(state);
    if (bare == nullptr)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        bare->Search("");
        DrawOnce(bare->view);
        state.ResumeTiming();
        bare->Search(kSearchKey);
        DrawOnce(bare->view);
    }
    state.counters["rows"] = gtk_tree_model_iter_n_children(bare->sorted, nullptr);
    bare->Search("");
}

void BM_BareClearSearch(benchmark::State& state)
{
    Bare* bare = BareFor(state);
    if (bare == nullptr)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        bare->Search(kSearchKey);
        DrawOnce(bare->view);
        state.ResumeTiming();
        bare->Search("");
        DrawOnce(bare->view);
    }
    state.counters["rows"] = gtk_tree_model_iter_n_children(bare->sorted, nullptr);
}

void BM_BareMemory(benchmark::State& state)
{
    Bare* bare = BareFor(state);
    if (bare == nullptr)
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(bare->paths.size());
    state.counters["bytes_per_track"] = bare->bytesPerTrack;
    state.counters["text_bytes_per_track"] = bare->textBytesPerTrack;
    state.counters["beyond_texts"] = bare->bytesPerTrack - bare->textBytesPerTrack;
}

void Sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(50000)->Arg(500000)->Unit(benchmark::kMillisecond)->Iterations(3);
}

} // namespace

// Memory first: each side's lists are measured as they are made.
BENCHMARK(BM_OursMemory)->Name("LibraryListMemory/Ours")->Apply(Sizes)->Iterations(1);
BENCHMARK(BM_BareMemory)->Name("LibraryListMemory/GtkListStore")->Apply(Sizes)->Iterations(1);
BENCHMARK(BM_OursSelectAll)->Name("LibrarySelectAll/Ours")->Apply(Sizes);
BENCHMARK(BM_BareSelectAll)->Name("LibrarySelectAll/GtkListStore")->Apply(Sizes);
BENCHMARK(BM_OursClickAfterSelectAll)->Name("LibraryClickAfterSelectAll/Ours")->Apply(Sizes);
BENCHMARK(BM_OursSort)->Name("LibraryHeaderSort/Ours")->Apply(Sizes);
BENCHMARK(BM_OursSortFirstClick)->Name("LibraryHeaderSortFirstClick/Ours")->Apply(Sizes);
BENCHMARK(BM_BareSort)->Name("LibraryHeaderSort/GtkTreeModelSort")->Apply(Sizes);
BENCHMARK(BM_OursSearchKey)->Name("LibrarySearchKey/Ours")->Apply(Sizes);
BENCHMARK(BM_BareSearchKey)->Name("LibrarySearchKey/GtkTreeModelFilter")->Apply(Sizes);
BENCHMARK(BM_OursSearchKeyAfterChange)->Name("LibrarySearchKeyAfterChange/Ours")->Apply(Sizes);
BENCHMARK(BM_OursSearchKeyAfterImport)->Name("LibrarySearchKeyAfterImport/Ours")->Apply(Sizes);
BENCHMARK(BM_OursClearSearch)->Name("LibraryClearSearch/Ours")->Apply(Sizes);
BENCHMARK(BM_OursSearchAllSelected)->Name("LibrarySearchAllSelected/Ours")->Apply(Sizes);
BENCHMARK(BM_BareClearSearch)->Name("LibraryClearSearch/GtkTreeModelFilter")->Apply(Sizes);

int main(int argc, char** argv)
{
    const int result = bench_pairs::Main(argc, argv);
    MadeOurs().clear();
    return result;
}
