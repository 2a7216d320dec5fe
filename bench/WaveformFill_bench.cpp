// Filling a scrolling waveform's peak buffer (one byte per 441 frames) from a
// 6-minute 44.1 kHz stereo WAV and an MP3 of it: our worker (open, decode,
// reduce) beside the same reduction over FFmpeg's decoding and, for the WAV,
// libsndfile. Then one paint of a 1000 x 100 strip with beat colouring, the
// cost a deck panel frame pays per scrolling waveform.
#include "BenchPaintFrame.h"
#include "BenchFFmpegAudio.h"
#include "BenchPairs.h"
#include "BenchProgram.h"
#include "BenchTempFolder.h"
#include "DJWaveDetailed.h"
#include "LPaintContext.h"

#include <benchmark/benchmark.h>

#include <sndfile.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kBlockFrames = 441; // 5000 ms over 500 columns

const std::string& Wav()
{
    static const std::string path = [] {
        const std::string wav = benchtemp::Folder("vorn-wavefill-bench") + "/music.wav";
        benchprogram::RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "360",
                                   "pinknoise", "synth", "360", "sine", "amod", "1.7", "vol", "0.5" });
        return wav;
    }();
    return path;
}

const std::string& Mp3()
{
    static const std::string path = [] {
        const std::string mp3 = benchtemp::Folder("vorn-wavefill-bench") + "/music.mp3";
        benchprogram::RunProgram({ "lame", "--quiet", "-b", "320", Wav(), mp3 });
        return mp3;
    }();
    return path;
}

class NowhereConsole : public DJDeckConsole {
public:
    int GetLag(bool) override { return 0; }
    bool CheckHeadphones() override { return false; }
};

// A scrolling waveform of a given size without a window.
class SizedWave : public DJWaveDetailed {
public:
    SizedWave(int width, int height)
    {
        iWidth = width;
        iHeight = height;
    }
};

struct Deck {
    NowhereConsole console;
    DJDeck deck { kDeckA, console };
};

// Blocks of kBlockFrames frames reduced to peak bytes, the way the worker does.
struct Reducer {
    std::vector<unsigned char> bytes;
    int peak = 0;
    int inBlock = 0;
    void Add(int magnitude)
    {
        peak = std::max(peak, magnitude);
    }
    void EndFrame()
    {
        if (++inBlock == kBlockFrames) {
            bytes.push_back(DJWaveWindow::PeakToByte(peak));
            peak = 0;
            inBlock = 0;
        }
    }
};

size_t FillOurs(const std::string& path)
{
    // The deck holds a track already; only the waveform reads it.
    static Deck deck;
    static SizedWave wave(500, 100);
    if (deck.deck.GetSourcePath() != path)
        deck.deck.Load(path.c_str(), 0, 0);
    wave.SetDeck(&deck.deck);
    wave.Load(path.c_str());
    while (wave.IsRunning())
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    auto peaks = wave.GetPeaks();
    return peaks ? size_t(peaks->Length()) : 0;
}

size_t FillFFmpeg(const std::string& path)
{
    Reducer reducer;
    const bool opened = BenchFFmpegDecodeAudio(path, [&](const AVCodecContext&, const AVFrame& frame) {
        const int channels = frame.ch_layout.nb_channels;
        for (int f = 0; f < frame.nb_samples; ++f) {
            for (int c = 0; c < channels; ++c) {
                int magnitude = 0;
                if (frame.format == AV_SAMPLE_FMT_S16)
                    magnitude = std::abs(int(reinterpret_cast<const int16_t*>(frame.data[0])[f * channels + c])) << 4;
                else if (frame.format == AV_SAMPLE_FMT_FLTP)
                    magnitude = int(std::fabs(reinterpret_cast<const float*>(frame.data[c])[f]) * 524288.0f);
                reducer.Add(magnitude);
            }
            reducer.EndFrame();
        }
    });
    return opened ? reducer.bytes.size() : 0;
}

size_t FillSndfile(const std::string& path)
{
    SF_INFO info {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return 0;
    std::vector<short> chunk(size_t(8192) * size_t(info.channels));
    Reducer reducer;
    sf_count_t got = 0;
    while ((got = sf_readf_short(file, chunk.data(), 8192)) > 0) {
        for (sf_count_t f = 0; f < got; ++f) {
            for (int c = 0; c < info.channels; ++c)
                reducer.Add(std::abs(int(chunk[size_t(f) * size_t(info.channels) + size_t(c)])) << 4);
            reducer.EndFrame();
        }
    }
    sf_close(file);
    return reducer.bytes.size();
}

using Fill = size_t (*)(const std::string&);

void Run(benchmark::State& state, Fill fill, const std::string& (*file)())
{
    const std::string& path = file();
    size_t blocks = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(blocks = fill(path));
    state.counters["blocks"] = double(blocks);
}

void BM_PaintStrip(benchmark::State& state)
{
    static Deck deck;
    static SizedWave wave(1000, 100);
    deck.deck.Load(Wav().c_str(), 0, 0);
    deck.deck.SetBPM(2646000.0 / (4410 + 0.5), 0); // a beat every 10 columns
    wave.SetDeck(&deck.deck);
    wave.Load(Wav().c_str());
    while (wave.IsRunning())
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    deck.deck.SetCuePointAtIndex(0, 441 * 900);
    deck.deck.SetCuePointAtIndex(1, 441 * 1200);
    deck.deck.Seek(441 * 1000);
    wave.EvPitchChange(); // view 500 .. 1500, the play head in the middle
    wave.SetBeatLoop(441 * 1100, 441 * 200);
    BenchPaintFrame frame(1000, 100);
    for (auto _ : state) {
        LPaintContext context(frame.cr, nullptr, 0, 0, 1000, 100);
        wave.Prepaint(context);
        cairo_surface_flush(frame.surface);
    }
}

} // namespace

BENCHMARK_CAPTURE(Run, wav_ours, FillOurs, Wav)->Name("FillWav/Ours")->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(Run, wav_ffmpeg, FillFFmpeg, Wav)->Name("FillWav/FFmpeg")->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(Run, wav_sndfile, FillSndfile, Wav)
    ->Name("FillWav/libsndfile")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(Run, mp3_ours, FillOurs, Mp3)->Name("FillMp3/Ours")->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(Run, mp3_ffmpeg, FillFFmpeg, Mp3)->Name("FillMp3/FFmpeg")->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();
BENCHMARK(BM_PaintStrip)->Name("PaintStrip1000x100/Ours")->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// CPU time of the whole process: our reading runs on a background thread at
// a low priority, which a loaded machine starves of wall time.
BENCH_PAIRS_MAIN_CPU()
