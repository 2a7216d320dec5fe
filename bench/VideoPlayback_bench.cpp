// A 1080p clip at 30 frames per second played through the video display as
// the program plays it: decoded and converted on the player's thread, drawn
// by the OpenGL control on the main loop. Counters: frames shown per second
// of playing (the display keeps up when it reaches the clip's own rate) and
// the seconds the 3 s clip took. Beside it, FFmpeg's own decode of the same
// clip to nothing, as the decoding's ceiling. Needs a display (xvfb-run)
// with OpenGL, and the ffmpeg program to make the clip.
#include "BenchEventLoop.h"
#include "LGuiInit.h"
#include "LThreadRunOnMainThread.h"
#include "LWindow.h"
#include "VFloatingVideoDisplay.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr int kSeconds = 3, kRate = 30;

const std::string& Clip()
{
    static const std::string clip = [] {
        const std::string path = "/tmp/vorn-playback-bench-" + std::to_string(getpid()) + ".mp4";
        const std::string command = "ffmpeg -loglevel error -y -f lavfi -i testsrc2=duration=" +
                                    std::to_string(kSeconds) + ":size=1920x1080:rate=" + std::to_string(kRate) +
                                    " -pix_fmt yuv420p '" + path + "'";
        return std::system(command.c_str()) == 0 ? path : std::string();
    }();
    return clip;
}

class Host : public LWindow { };

void BM_Play1080p(benchmark::State& state)
{
    setenv("GDK_BACKEND", "x11", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    if (Clip().empty() || !LGuiInit()) {
        state.SkipWithError("no display or no ffmpeg");
        return;
    }
    LThreadRunOnMainThread::Init();
    Host host;
    host.CreateResizableModelessWindow(1280, 760);
    host.ShowWindow(true);
    VFloatingVideoDisplay display;
    display.OpenDisplay(&host);
    display.ShowWindow(true);
    BenchServeLoop();
    double fps = 0, seconds = 0;
    for (auto _ : state) {
        if (!display.OpenVideo(Clip().c_str(), 1, kSeconds * 1000)) {
            state.SkipWithError("the clip did not open");
            break;
        }
        BenchServeLoop();
        // The player writes every frame, late or not, into the control the
        // display holds (made on the main thread), which draws the newest
        // on the next turn of the loop: a clip played to its end in its own
        // length kept the clip's rate.
        const auto start = std::chrono::steady_clock::now();
        display.CmPlay();
        while (display.GetPlayer().GetState() != VVideoPlayer::kStopped)
            BenchServeLoop();
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (display.GetPlayer().GetLastPosition() < kSeconds * 1000 - 2 * 1000 / kRate)
            state.SkipWithError("the clip did not play to its end");
        fps = kSeconds * kRate / seconds;
        display.CmStop();
    }
    state.counters["shown_fps"] = fps;
    state.counters["seconds"] = seconds;
    LThreadRunOnMainThread::Destroy();
}
BENCHMARK(BM_Play1080p)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The decoding's ceiling: FFmpeg decodes the clip to nothing as fast as it can.
void BM_PeerFFmpegDecode(benchmark::State& state)
{
    if (Clip().empty()) {
        state.SkipWithError("no ffmpeg");
        return;
    }
    const std::string command = "ffmpeg -loglevel error -threads 1 -i '" + Clip() + "' -f null - ";
    double fps = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("ffmpeg failed");
            break;
        }
        fps = kSeconds * kRate / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["decoded_fps"] = fps;
}
BENCHMARK(BM_PeerFFmpegDecode)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace
