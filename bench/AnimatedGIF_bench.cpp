// 5 s of 320 x 240 testsrc2 at 25 frames per second written as a looping GIF
// by our sink, side by side with ffmpeg's two-pass palettegen/paletteuse run
// as a whole process on the same frames. The counters report the file sizes
// and the size of gifsicle -O2's optimised copy of ffmpeg's file, the peer
// the size is measured against.
#include "BenchProgram.h"
#include "BenchTempFolder.h"
#include "LAnimatedGIFSink.h"
#include "LImageIterator.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;
constexpr int kFrames = 125;

std::string Path(const char* name)
{
    return benchtemp::Folder("vorn-gif-bench") + "/" + name;
}

double FileSize(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? double(info.st_size) : 0;
}

// The frames, decoded once from ffmpeg's raw BGRA output.
const std::vector<LVideoFrame>& Frames()
{
    static const std::vector<LVideoFrame> frames = [] {
        std::vector<LVideoFrame> result;
        const std::string raw = Path("testsrc2.bgra");
        if (!benchprogram::RunProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                       "testsrc2=size=320x240:rate=25", "-frames:v", std::to_string(kFrames),
                                       "-f", "rawvideo", "-pix_fmt", "bgra", raw}))
            return result;
        std::FILE* file = std::fopen(raw.c_str(), "rb");
        if (!file)
            return result;
        std::vector<unsigned char> bytes(size_t(kWidth) * kHeight * 4);
        for (int n = 0; n < kFrames && std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size(); ++n) {
            LVideoFrame frame;
            frame.timeMs = n * 40;
            frame.image.Create(kPixelFormatB8G8R8A8, kWidth, kHeight);
            size_t i = 0;
            for (LImageIterator it(frame.image, kScanRowsTopDown); it.IsOnPixel(); ++it, i += 4)
                it.Write(LPixelColour{bytes[i], bytes[i + 1], bytes[i + 2], 0xFF});
            result.push_back(std::move(frame));
        }
        std::fclose(file);
        return result;
    }();
    return frames;
}

LVideoFormat Format()
{
    LVideoFormat format;
    format.image = LImageFormat::WithDefaultAlignment(kPixelFormatB8G8R8A8, kWidth, kHeight);
    return format;
}

void BM_AnimatedGIF_Ours(benchmark::State& state)
{
    const std::vector<LVideoFrame>& frames = Frames();
    if (frames.size() != size_t(kFrames)) {
        state.SkipWithError("ffmpeg could not make the frames");
        return;
    }
    const std::string path = Path("ours.gif");
    for (auto _ : state) {
        LAnimatedGIFSink sink(path.c_str(), Format());
        for (const LVideoFrame& frame : frames)
            sink.WriteFrame(frame);
        if (!sink.Finish())
            state.SkipWithError("the sink failed");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
    state.counters["bytes"] = FileSize(path);
}

void BM_AnimatedGIF_FFmpegPalette(benchmark::State& state)
{
    const std::string raw = Path("testsrc2.bgra");
    const std::string path = Path("ffmpeg.gif");
    if (Frames().empty()) {
        state.SkipWithError("ffmpeg could not make the frames");
        return;
    }
    for (auto _ : state) {
        if (!benchprogram::RunProgram({"ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgra",
                                       "-s", "320x240", "-r", "25", "-i", raw, "-vf",
                                       "split[a][b];[a]palettegen[p];[b][p]paletteuse", path})) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
    state.counters["bytes"] = FileSize(path);
    const std::string optimised = Path("gifsicle.gif");
    if (benchprogram::RunProgram({"gifsicle", "-O2", path, "-o", optimised}))
        state.counters["gifsicle_O2_bytes"] = FileSize(optimised);
}

BENCHMARK(BM_AnimatedGIF_Ours)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AnimatedGIF_FFmpegPalette)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
