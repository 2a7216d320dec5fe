// Decoding 5 minutes of AAC and MP3 through media input (LFFMPEGSourceManager
// and LFFMPEGSoundSourceBase, samples in the graph's format) beside a plain
// libavformat + libavcodec + libswresample loop to packed 32-bit samples,
// with its converter kept ("FFmpeg") or made for every decoded picture
// ("FFmpegPerPicture", what a converter per picture costs). Files are made
// on first run by ffmpeg. Times are the process's CPU time (a loaded machine
// skews wall time far more).
#include "BenchFFmpegAudio.h"
#include "BenchPairs.h"
#include "BenchProgram.h"
#include "BenchTempFolder.h"
#include "LFFMPEGSoundSourceBase.h"
#include "LFFMPEGSourceManager.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
}

namespace {

// Decodes whole files through our media input and through a plain FFmpeg loop, and reports seconds
// of audio per second of CPU time. Aac and Mp3 make their file on first use, and as they are
// evaluated as arguments to Run, this happens before the timed loop. Run takes any callable that
// turns a path into a frame count, and treats a count of zero or less as a failed decode. The
// lambdas choose whether DecodePeer keeps its converter. kSeconds must match the d=300 in the
// source expression, since the speed is computed from it.
constexpr double kSeconds = 300;
constexpr int kBlockFrames = 8192;

std::string Fixture(const std::string& name, const std::vector<std::string>& codec)
{
    const std::string& dir = benchtemp::Folder("vorn-media-input-bench");
    const std::string path = dir + "/" + name;
    // A file is reused by name alone, so other codec options need another name to take effect.
    if (!std::filesystem::exists(path)) {
        std::vector<std::string> args = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                         "aevalsrc=0.3*sin(2*PI*(220+200*sin(t))*t)|0.2*sin(2*PI*330*t)+0.1*random(0)"
                                         ":s=44100:d=300"};
        // ffmpeg applies options to the next file named after them, so the codec options go after
        // the input and before the output path.
        args.insert(args.end(), codec.begin(), codec.end());
        args.push_back(path);
        benchprogram::RunProgram(args);
    }
    return path;
}

const std::string& Aac()
{
    static const std::string path = Fixture("music.m4a", {"-c:a", "aac", "-b:a", "192k"});
    return path;
}

const std::string& Mp3()
{
    static const std::string path = Fixture("music.mp3", {"-c:a", "libmp3lame", "-b:a", "192k"});
    return path;
}

long DecodeOurs(const std::string& path)
{
    auto manager = std::make_shared<LFFMPEGSourceManager>();
    // A count of 0 makes Run report that nothing was decoded.
    if (!manager->Open(path.c_str()))
        return 0;
    char component[260];
    manager->GetSoundStreamComponent(0, component, true);
    LSoundSource source = manager->GetSoundSource(0, true);
    // The codec's delay is set as samples to drop before Init and before the first read.
    manager->SetSamplesToDrop(manager->GetCodecDelay());
    manager->Init();
    std::vector<int> buffer(size_t(kBlockFrames) * source.GetChannels());
    long frames = 0;
    while (source.GetPositionSample() < source.GetEndSample()) {
        // The last block is shortened, so the sum is the exact number of frames asked for: with an
        // end at 13,230,000, the last of 1615 blocks has 8112.
        const int n = std::min(kBlockFrames, source.GetEndSample() - source.GetPositionSample());
        source.Read(buffer.data(), n);
        frames += n;
    }
    return frames;
}

long DecodePeer(const std::string& path, bool converterPerPicture)
{
    SwrContext* converter = nullptr;
    std::vector<int32_t> out;
    long frames = 0;
    BenchFFmpegDecodeAudio(path, [&](const AVCodecContext& codec, const AVFrame& decoded) {
        // The converter is made at the first picture, when the decoder's format is at hand. In the
        // per-picture mode the old one is freed first, which also sets the pointer to null so that
        // a new one is allocated.
        if (!converter || converterPerPicture) {
            swr_free(&converter);
            AVChannelLayout* layout = const_cast<AVChannelLayout*>(&codec.ch_layout); // 5.1 takes it non-const
            // Layout and rate are the same on both sides, so only the sample format changes and
            // the output has as many frames as the input.
            swr_alloc_set_opts2(&converter, layout, AV_SAMPLE_FMT_S32, codec.sample_rate, layout, codec.sample_fmt,
                                codec.sample_rate, 0, nullptr);
            swr_init(converter);
        }
        // Packed output needs one buffer with room for every channel: a stereo picture of 1024
        // samples takes 2048 values.
        out.resize(size_t(decoded.nb_samples) * codec.ch_layout.nb_channels);
        uint8_t* target = reinterpret_cast<uint8_t*>(out.data());
        // swr_convert returns samples per channel, so the sum is in frames, like the count from
        // DecodeOurs.
        frames += swr_convert(converter, &target, decoded.nb_samples,
                              const_cast<const uint8_t**>(decoded.extended_data), decoded.nb_samples);
    });
    swr_free(&converter);
    return frames;
}

template <class Decode>
void Run(benchmark::State& state, const std::string& path, Decode decode)
{
    long frames = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(frames = decode(path));
    if (frames <= 0)
        state.SkipWithError("nothing decoded");
    // The rate divides the total audio by the measured time: 3 iterations of 300 s in 3 s of CPU
    // time give 300.
    state.counters["x_realtime"] = benchmark::Counter(kSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_AacOurs(benchmark::State& state) { Run(state, Aac(), DecodeOurs); }
void BM_AacPeer(benchmark::State& state) { Run(state, Aac(), [](const std::string& p) { return DecodePeer(p, false); }); }
void BM_AacPerPicture(benchmark::State& state) { Run(state, Aac(), [](const std::string& p) { return DecodePeer(p, true); }); }
void BM_Mp3Ours(benchmark::State& state) { Run(state, Mp3(), DecodeOurs); }
void BM_Mp3Peer(benchmark::State& state) { Run(state, Mp3(), [](const std::string& p) { return DecodePeer(p, false); }); }
void BM_Mp3PerPicture(benchmark::State& state) { Run(state, Mp3(), [](const std::string& p) { return DecodePeer(p, true); }); }

} // namespace

// Process CPU time counts all threads of the process, so work a decoder moves to another thread is
// still charged to it.
BENCHMARK(BM_AacOurs)->Name("AACDecode/Ours")->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();
BENCHMARK(BM_AacPeer)->Name("AACDecode/FFmpeg")->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();
BENCHMARK(BM_AacPerPicture)->Name("AACDecode/FFmpegPerPicture")->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();
BENCHMARK(BM_Mp3Ours)->Name("MP3Decode/Ours")->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();
BENCHMARK(BM_Mp3Peer)->Name("MP3Decode/FFmpeg")->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();
BENCHMARK(BM_Mp3PerPicture)->Name("MP3Decode/FFmpegPerPicture")->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();

BENCH_PAIRS_MAIN_CPU()
