// Decoding 5-minute 320 kbit/s and V0 files with our MP3 decoder, libmpg123
// and FFmpeg's decoder, one core each. The files are made on first run with
// sox and lame. Each benchmark reports its real-time factor ("x_realtime")
// and, for ours and FFmpeg, the ratio of its speed to libmpg123's.
#include "BenchFFmpegAudio.h"
#include "BenchPairs.h"
#include "BenchProgram.h"
#include "BenchTempFolder.h"
#include "LMP3Source.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <mpg123.h>
}

namespace {

// Hands a decoder function, a set of lame options and a file name to Run, which has Fixture make
// or find the MP3 and then decodes the whole file in each iteration. After the timed loop,
// BestTime decodes the file again with its own clock, and both counters come from that figure, not
// from the benchmark library's timing. BestTime keeps its results for the life of the process, so
// one mpg123 time serves both decoders compared with it. kSeconds must match the 300 seconds sox
// is told to make.
constexpr double kSeconds = 300;

using benchprogram::RunProgram;

// lameOptions: the encoder's options, one word each.
std::string Fixture(const std::vector<std::string>& lameOptions, const std::string& name)
{
    const std::string& dir = benchtemp::Folder("vorn-mp3-bench");
    const std::string wav = dir + "/music.wav";
    const std::string mp3 = dir + "/" + name + ".mp3";
    if (!std::filesystem::exists(wav))
        RunProgram({"sox", "-n", "-r", "44100", "-c", "2", wav, "synth", "300", "pinknoise", "synth", "300", "sine",
                    "amod", "1.7", "synth", "300", "sine", "mix", "220-880", "vol", "0.5"});
    // The name alone decides whether a file is reused, so changed lame options need a new name;
    // otherwise the MP3 already in the folder is decoded.
    if (!std::filesystem::exists(mp3)) {
        std::vector<std::string> lame = {"lame", "--quiet"};
        lame.insert(lame.end(), lameOptions.begin(), lameOptions.end());
        lame.push_back(wav);
        lame.push_back(mp3);
        RunProgram(lame);
    }
    return mp3;
}

long DecodeOurs(const std::string& path)
{
    LMP3Source source(path.c_str(), false, true);
    static std::vector<int> buffer(8192 * 2);
    long frames = 0;
    while (source.GetPositionSample() < source.GetEndSample()) {
        // Asks for a full block even at the end, so the count goes up in steps of 8192: an end at
        // 13,230,000 takes 1615 blocks and gives 13,230,080. Callers use the count only to keep
        // the decode from being optimized away.
        source.Read(buffer.data(), 8192);
        frames += 8192;
    }
    return frames;
}

long DecodeMpg123(const std::string& path)
{
    static const int init = mpg123_init();
    (void)init;
    mpg123_handle* handle = mpg123_new(nullptr, nullptr);
    mpg123_param(handle, MPG123_FLAGS, MPG123_FORCE_FLOAT, 0.0);
    mpg123_open(handle, path.c_str());
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    // Fetching the format here also takes up the new-format notice, which mpg123_read would
    // otherwise return instead of MPG123_OK, ending the loop below at once.
    mpg123_getformat(handle, &rate, &channels, &encoding);
    static std::vector<unsigned char> buffer(8192 * 8);
    long bytes = 0;
    size_t done = 0;
    while (mpg123_read(handle, buffer.data(), buffer.size(), &done) == MPG123_OK)
        bytes += static_cast<long>(done);
    // The call that ends the loop can still deliver a last partial buffer, so its bytes are added
    // too.
    bytes += static_cast<long>(done);
    mpg123_close(handle);
    mpg123_delete(handle);
    // Float output takes 4 bytes a sample, so a stereo frame is 8 bytes and 65536 bytes are 8192
    // frames.
    return channels > 0 ? bytes / (4 * channels) : 0;
}

long DecodeFFmpeg(const std::string& path)
{
    long frames = 0;
    BenchFFmpegDecodeAudio(path, [&](const AVCodecContext&, const AVFrame& frame) { frames += frame.nb_samples; });
    return frames;
}

using Decoder = long (*)(const std::string&);

// Best of three whole-file decodes, in seconds (kept for the ratios).
double BestTime(Decoder decode, const std::string& path)
{
    // Keyed by decoder and path, as each decoder has its own time for each file.
    static std::map<std::pair<Decoder, std::string>, double> cache;
    const auto key = std::make_pair(decode, path);
    if (const auto it = cache.find(key); it != cache.end())
        return it->second;
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(decode(path));
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return cache[key] = best;
}

void Run(benchmark::State& state, Decoder decode, const std::vector<std::string>& lame, const char* name)
{
    const std::string path = Fixture(lame, name);
    for (auto _ : state)
        benchmark::DoNotOptimize(decode(path));
    const double seconds = BestTime(decode, path);
    state.counters["x_realtime"] = kSeconds / seconds;
    // A ratio above 1 means faster than mpg123: 2.0 s for mpg123 against 1.0 s here gives 2.
    if (decode != DecodeMpg123)
        state.counters["vs_mpg123"] = BestTime(DecodeMpg123, path) / seconds;
}

void BM_Ours_320(benchmark::State& s) { Run(s, DecodeOurs, {"-b", "320"}, "cbr320"); }
void BM_Mpg123_320(benchmark::State& s) { Run(s, DecodeMpg123, {"-b", "320"}, "cbr320"); }
void BM_FFmpeg_320(benchmark::State& s) { Run(s, DecodeFFmpeg, {"-b", "320"}, "cbr320"); }
void BM_Ours_V0(benchmark::State& s) { Run(s, DecodeOurs, {"-V", "0"}, "v0"); }
void BM_Mpg123_V0(benchmark::State& s) { Run(s, DecodeMpg123, {"-V", "0"}, "v0"); }
void BM_FFmpeg_V0(benchmark::State& s) { Run(s, DecodeFFmpeg, {"-V", "0"}, "v0"); }

}  // namespace

BENCHMARK(BM_Mpg123_320)->Name("MP3Decode320/mpg123")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Ours_320)->Name("MP3Decode320/Ours")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FFmpeg_320)->Name("MP3Decode320/FFmpeg")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Mpg123_V0)->Name("MP3DecodeV0/mpg123")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Ours_V0)->Name("MP3DecodeV0/Ours")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FFmpeg_V0)->Name("MP3DecodeV0/FFmpeg")->Unit(benchmark::kMillisecond)->Iterations(3);

BENCH_PAIRS_MAIN()
