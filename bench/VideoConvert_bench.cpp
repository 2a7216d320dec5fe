// A one-minute 720p clip (H.264 and AAC, made by ffmpeg) converted to AVI by
// vorn-video (x264enc8 and mp3el2 through the native AVI writer) beside the
// ffmpeg command that does the same (libx264 CRF 23, libmp3lame 128 kbit/s),
// both as programs, wall time; and the index job beside ffprobe listing every
// packet's times and flags, with the time per GB as a counter. Run with
// --benchmark_repetitions=3 and read the medians in the ratio table.
#include "BenchPairs.h"
#include "BenchProgram.h"
#include "BenchTempFolder.h"
#include "LProcessInterfaceVoid.h"
#include "LVideoFileIndex.h"

#include <benchmark/benchmark.h>

#include <string>
#include <sys/stat.h>

namespace {

const std::string& Dir()
{
    return benchtemp::Folder("vorn-video-convert-bench");
}

const std::string& Clip()
{
    static const std::string path = [] {
        const std::string p = Dir() + "/clip720.mp4";
        const bool ok = benchprogram::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                                  "testsrc2=s=1280x720:r=25:d=60", "-f", "lavfi", "-i",
                                                  "sine=f=440:r=44100:d=60", "-c:v", "libx264", "-preset", "veryfast",
                                                  "-crf", "23", "-c:a", "aac", "-shortest", p});
        return ok ? p : std::string();
    }();
    return path;
}

double FileGB(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? double(st.st_size) / 1e9 : 0;
}

void RunConversion(benchmark::State& state, const std::vector<std::string>& command)
{
    if (Clip().empty()) {
        state.SkipWithError("ffmpeg could not make the clip");
        return;
    }
    for (auto _ : state)
        if (!benchprogram::RunProgram(command)) {
            state.SkipWithError("the conversion failed");
            return;
        }
}

void BM_ConvertOurs(benchmark::State& state)
{
    RunConversion(state, {VORN_VIDEO_TOOL, Clip(), Dir() + "/ours.avi"});
}

void BM_ConvertFFmpeg(benchmark::State& state)
{
    RunConversion(state, {"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", Clip(), "-c:v", "libx264", "-crf", "23",
                          "-c:a", "libmp3lame", "-b:a", "128k", Dir() + "/peer.avi"});
}

void BM_IndexOurs(benchmark::State& state)
{
    if (Clip().empty()) {
        state.SkipWithError("ffmpeg could not make the clip");
        return;
    }
    LProcessInterfaceVoid job;
    for (auto _ : state) {
        LVideoFileIndex index;
        BuildVideoFileIndexData data;
        data.path = Clip().c_str();
        data.index = &index;
        if (Process(job, data) != kProcessDone) {
            state.SkipWithError("the index job failed");
            return;
        }
        benchmark::DoNotOptimize(index.count);
    }
    state.counters["s_per_GB"] = benchmark::Counter(FileGB(Clip()), benchmark::Counter::kIsIterationInvariantRate |
                                                                            benchmark::Counter::kInvert);
}

void BM_IndexFFprobe(benchmark::State& state)
{
    RunConversion(state, {"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                          "packet=dts,pts,flags", "-of", "csv", Clip()});
    state.counters["s_per_GB"] = benchmark::Counter(FileGB(Clip()), benchmark::Counter::kIsIterationInvariantRate |
                                                                            benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_ConvertOurs)->Name("ConvertToAVI/Ours/720p60s")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ConvertFFmpeg)->Name("ConvertToAVI/ffmpeg/720p60s")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_IndexOurs)->Name("IndexPackets/Ours/720p60s")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IndexFFprobe)->Name("IndexPackets/ffprobe/720p60s")->Unit(benchmark::kMillisecond)->UseRealTime();

BENCH_PAIRS_MAIN()
