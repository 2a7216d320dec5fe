// The video player's pacing: frames of a source that decodes at once are
// written on the frame grid of the monotonic clock; the deviation of each
// write from the grid (mean and worst, ms) is reported at 25 and 60 frames
// per second, beside a plain loop that sleeps to each frame's absolute time
// (clock_nanosleep), the least a thread-paced player can do. And the video
// library's rows for 50,000 items formatted and sorted by title, beside the
// same texts filled into a GtkListStore and sorted by it.

#include "LVideoSinkBase.h"
#include "LImageFormat.h"
#include "VVideoLibrary.h"
#include "VVideoPlayer.h"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <mutex>
#include <numeric>
#include <string>
#include <vector>

namespace {

int64_t NowUs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

class InstantSource : public LVideoSourceBase {
public:
    InstantSource(double fps, int frames) : m_fps(fps), m_frames(frames)
    {
        mFormat.image = LImageFormat::WithDefaultAlignment(kPixelFormatB8G8R8A8, 16, 16);
        mFormat.frameRate = fps;
    }
    bool ReadFrame(LProcessInterface&, LVideoFrame& frame, unsigned) override
    {
        if (m_next >= m_frames)
            return false;
        frame.image.CreateIfChanged(kPixelFormatB8G8R8A8, 16, 16);
        frame.timeMs = iPosition = int(std::lround(m_next * 1000.0 / m_fps));
        ++m_next;
        return frame.IsValid();
    }
    bool Seek(int) override { return true; }
    bool IsEnd() override { return m_next >= m_frames; }

private:
    double m_fps;
    int m_frames;
    int m_next = 0;
};

class TimingSink : public LVideoSinkBase {
public:
    bool WriteFrame(const LVideoFrame& frame) override
    {
        std::lock_guard<std::mutex> lock(m);
        writes.emplace_back(frame.timeMs, NowUs());
        return true;
    }
    std::mutex m;
    std::vector<std::pair<int, int64_t>> writes;
};

void Report(benchmark::State& state, const std::vector<std::pair<int, int64_t>>& writes)
{
    if (writes.size() < 2)
        return;
    double sum = 0, worst = 0;
    const int64_t start = writes.front().second;
    for (const auto& [timeMs, atUs] : writes) {
        const double deviation = std::fabs(double(atUs - start) / 1000.0 - timeMs);
        sum += deviation;
        worst = std::max(worst, deviation);
    }
    state.counters["mean_dev_ms"] = sum / double(writes.size());
    state.counters["max_dev_ms"] = worst;
}

void BM_PlayerPacing(benchmark::State& state)
{
    const double fps = double(state.range(0));
    const int frames = int(fps); // one second of video
    for (auto _ : state) {
        VVideoPlayer player;
        auto* sink = new TimingSink;
        LVideoSink held(sink);
        player.SetSource(LVideoSource(new InstantSource(fps, frames)), 0);
        player.UseSink(held);
        player.Resume();
        player.GetFinishedSignal().WaitSignal(60000);
        state.PauseTiming();
        Report(state, sink->writes);
        player.Stop();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlayerPacing)->Arg(25)->Arg(60)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Peer: absolute-time sleeps to each frame's due time.
void BM_PeerSleepPacing(benchmark::State& state)
{
    const double fps = double(state.range(0));
    const int frames = int(fps);
    for (auto _ : state) {
        std::vector<std::pair<int, int64_t>> writes;
        timespec start {};
        clock_gettime(CLOCK_MONOTONIC, &start);
        for (int i = 0; i < frames; ++i) {
            const int timeMs = int(std::lround(i * 1000.0 / fps));
            timespec due = start;
            due.tv_nsec += long(timeMs) * 1000000L;
            due.tv_sec += due.tv_nsec / 1000000000L;
            due.tv_nsec %= 1000000000L;
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr);
            writes.emplace_back(timeMs, NowUs());
        }
        state.PauseTiming();
        Report(state, writes);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PeerSleepPacing)->Arg(25)->Arg(60)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

constexpr int kRows = 50000;

void FillLibrary(LPlayList& library)
{
    for (int i = 0; i < kRows; ++i) {
        const std::string title = "Clip " + std::to_string((i * 7919) % kRows);
        LPlayItem item(("/videos/" + title + ".mp4").c_str());
        item.Attributes().SetString("title", title.c_str());
        item.Attributes().SetInt("length", i * 37);
        item.Attributes().SetInt("playtimes", i % 50);
        item.SetOrder(i);
        library.AddItem(item);
    }
}

void BM_VideoLibraryRows(benchmark::State& state)
{
    LPlayList library;
    FillLibrary(library);
    for (auto _ : state) {
        std::vector<videolibrary::Cells> rows;
        rows.reserve(kRows);
        for (const LPlayItem* item = library.GetFirst(); item != nullptr; item = item->next) {
            rows.emplace_back();
            videolibrary::FormatRow(*item, rows.back());
        }
        std::stable_sort(rows.begin(), rows.end(),
                         [](const videolibrary::Cells& a, const videolibrary::Cells& b) { return a[0] < b[0]; });
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_VideoLibraryRows)->Unit(benchmark::kMillisecond);

// Peer: the same texts in a GtkListStore, sorted by its own sort.
void BM_PeerGtkListStore(benchmark::State& state)
{
    if (!gtk_init_check(nullptr, nullptr)) {
        state.SkipWithError("no display for GTK");
        return;
    }
    LPlayList library;
    FillLibrary(library);
    for (auto _ : state) {
        GtkListStore* store = gtk_list_store_new(4, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING);
        videolibrary::Cells cells;
        for (const LPlayItem* item = library.GetFirst(); item != nullptr; item = item->next) {
            videolibrary::FormatRow(*item, cells);
            gtk_list_store_insert_with_values(store, nullptr, -1, 0, cells[0].c_str(), 1, cells[1].c_str(), 2,
                                              cells[2].c_str(), 3, cells[3].c_str(), -1);
        }
        gtk_tree_sortable_set_sort_column_id(GTK_TREE_SORTABLE(store), 0, GTK_SORT_ASCENDING);
        g_object_unref(store);
    }
}
BENCHMARK(BM_PeerGtkListStore)->Unit(benchmark::kMillisecond);

} // namespace
