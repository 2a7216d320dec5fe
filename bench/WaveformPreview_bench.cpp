// The waveform preview of a six-minute 44.1 kHz stereo sound, opened the way
// a deck opens it (WAV through our reader, MP3 through our decoder), beside
// FFmpeg decoding the same file to nothing (`ffmpeg -i FILE -f null -`).
// Targets: WAV under 150 ms, MP3 within 1.3x of FFmpeg's decode alone.

#include "BenchPairs.h"
#include "BenchProgram.h"
#include "BenchTempFolder.h"
#include "LGenSourceOpenInterfaceProcess.h"
#include "LProcessInterfaceStandardError.h"
#include "LWaveControlPreview.h"
#include "ProcessGenSourceOpenSource.h"

#include <string>

namespace {

// Makes a WAV with sox and an MP3 of it with lame once, on first use, then times two ways of
// reading each. Our side opens the file as a sound source and loads it into a preview control that
// has a size but no window; the other side runs ffmpeg as a child process. Each benchmark fetches
// its path through TheInputs before its timed loop, so making the files is never measured, and it
// skips itself if they could not be made.
constexpr int kPreviewWidth = 1000;
constexpr int kPreviewHeight = 80;
// Text because it is passed as a sox argument. 360 s at 44100 Hz is 15,876,000 frames, or 15,876
// for each of the 1000 preview columns.
constexpr const char* kSeconds = "360";

struct Inputs {
    benchtemp::TempFolder folder { "vorn-preview-bench" };
    std::string wav, mp3;
    bool ready = false;

    Inputs()
    {
        if (folder.Path().empty())
            return;
        wav = folder.Path() + "/six-minutes.wav";
        mp3 = folder.Path() + "/six-minutes.mp3";
        // lame runs only if sox succeeded, since it encodes the WAV; ready is true only when both
        // did.
        ready = benchprogram::RunProgram({ "sox", "-n", "-r", "44100", "-b", "16", "-c", "2", wav, "synth", kSeconds,
                                           "sine", "55-3520", "sine", "110-1760", "gain", "-3" }) &&
                benchprogram::RunProgram({ "lame", "--quiet", "-b", "192", wav, mp3 });
    }
};

Inputs& TheInputs()
{
    static Inputs inputs;
    return inputs;
}

class BenchPreview : public LWaveControlPreview {
public:
    BenchPreview()
    {
        // The size is set by hand, and EvSize then lets the control react to it as it would to a
        // real resize. This must come before Load, which needs the columns.
        iWidth = kPreviewWidth;
        iHeight = kPreviewHeight;
        EvSize();
    }

protected:
    void RequestRepaint() override { }
};

void PreviewOurs(benchmark::State& state, const std::string& path)
{
    if (!TheInputs().ready) {
        state.SkipWithError("sox or lame could not make the input");
        return;
    }
    for (auto _ : state) {
        // The job, source and preview are new in each round, so opening the file is timed along
        // with the decoding and nothing carries over.
        LProcessInterfaceStandardError job;
        LGenSourceOpenInterfaceProcess openInterface(job);
        LSoundSource source;
        if (ProcessGenSourceOpenSource(source, path.c_str(), openInterface, false, "") != kProcessDone) {
            state.SkipWithError("the file did not open");
            return;
        }
        BenchPreview preview;
        preview.Load(source, job);
        // What was read, to be sure the whole sound was decoded.
        state.counters["frames"] = double(source.GetEndSample());
        // Columns count from 0, so this is column 999, the last one.
        state.counters["lastPeak"] = double(preview.GetColumnPeak(kPreviewWidth - 1));
    }
}

void DecodeFFmpeg(benchmark::State& state, const std::string& path)
{
    if (!TheInputs().ready) {
        state.SkipWithError("sox or lame could not make the input");
        return;
    }
    // The time includes starting the ffmpeg process, and one thread keeps its decoder from
    // spreading over several cores.
    for (auto _ : state)
        if (!benchprogram::RunProgram({ "ffmpeg", "-nostdin", "-v", "quiet", "-threads", "1", "-i", path, "-f",
                                        "null", "-" })) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
}

void BM_PreviewWavOurs(benchmark::State& state) { PreviewOurs(state, TheInputs().wav); }
void BM_PreviewWavFFmpeg(benchmark::State& state) { DecodeFFmpeg(state, TheInputs().wav); }
void BM_PreviewMp3Ours(benchmark::State& state) { PreviewOurs(state, TheInputs().mp3); }
void BM_PreviewMp3FFmpeg(benchmark::State& state) { DecodeFFmpeg(state, TheInputs().mp3); }

} // namespace

// Wall time is used because ffmpeg's work happens in a child process, which the benchmark thread's
// own CPU clock does not count.
BENCHMARK(BM_PreviewWavOurs)->Name("PreviewWav/Ours")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PreviewWavFFmpeg)->Name("PreviewWav/FFmpegDecode")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PreviewMp3Ours)->Name("PreviewMp3/Ours")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PreviewMp3FFmpeg)->Name("PreviewMp3/FFmpegDecode")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCH_PAIRS_MAIN()
