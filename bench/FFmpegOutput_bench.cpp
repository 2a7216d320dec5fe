// Writing ten seconds of 720p video at 25 fps with a stereo 44.1 kHz tone:
// MPEG-4 and MP3 in AVI and VP8 and Vorbis in WebM through the FFmpeg sink
// manager, H.264 and AAC in MP4 through the sink manager's FFmpeg muxer
// (x264enc8, aacenc4), each beside the ffmpeg program given the same
// encoder options and the same pictures and sound (read from raw files in
// the page cache). The pictures are 25 noisy moving frames shown in turn.
// Counters give the file sizes; the ratio table the times. Run with
// --benchmark_repetitions=3 and read the medians.
#include "BenchPairs.h"
#include "BenchProgram.h"
#include "BenchTempFolder.h"
#include "LFFMPEGSinkManager.h"
#include "LSinkManagerNative.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 1280, kHeight = 720, kFps = 25, kSeconds = 10, kDistinct = 25;
constexpr int kRate = 44100, kChannels = 2;

struct Input {
    std::vector<std::vector<unsigned char>> frames; // YUV 4:2:0
    std::vector<int> sound;                          // the graph's samples
    std::string yuvPath, pcmPath;
    bool ok = false;
};

const std::string& Dir()
{
    return benchtemp::Folder("vorn-ffmpeg-output-bench");
}

const Input& TheInput()
{
    static Input input = [] {
        Input in;
        const size_t luma = size_t(kWidth) * kHeight, frameBytes = luma * 3 / 2;
        uint32_t noise = 12345;
        for (int f = 0; f < kDistinct; ++f) {
            std::vector<unsigned char> p(frameBytes);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    noise = noise * 1664525u + 1013904223u;
                    p[size_t(y) * kWidth + size_t(x)] =
                        static_cast<unsigned char>(40 + (x + 2 * y + 8 * f) % 160 + (noise >> 29));
                }
            for (size_t k = luma; k < frameBytes; ++k)
                p[k] = static_cast<unsigned char>(110 + (k / 97 + size_t(f)) % 40);
            in.frames.push_back(std::move(p));
        }
        const int samples = kRate * kSeconds;
        in.sound.resize(size_t(samples) * kChannels);
        std::vector<int16_t> pcm(in.sound.size());
        for (int i = 0; i < samples; ++i)
            for (int c = 0; c < kChannels; ++c) {
                const int16_t v = static_cast<int16_t>(std::lround(12000 * std::sin(2 * M_PI * (440 + 220 * c) * i / kRate)));
                pcm[size_t(i) * kChannels + size_t(c)] = v;
                in.sound[size_t(i) * kChannels + size_t(c)] = v * 16;
            }
        in.yuvPath = Dir() + "/frames.yuv";
        in.pcmPath = Dir() + "/tone.s16";
        FILE* y = fopen(in.yuvPath.c_str(), "wb");
        FILE* s = fopen(in.pcmPath.c_str(), "wb");
        in.ok = y && s;
        for (const auto& f : in.frames)
            in.ok = in.ok && fwrite(f.data(), 1, f.size(), y) == f.size();
        in.ok = in.ok && fwrite(pcm.data(), 2, pcm.size(), s) == pcm.size();
        if (y)
            fclose(y);
        if (s)
            fclose(s);
        return in;
    }();
    return input;
}

LVideoOutputSettings Settings(int format)
{
    LVideoOutputSettings s{};
    s.OutputFormat = format;
    snprintf(s.SectionName, sizeof s.SectionName, "FFmpegOutputBench");
    s.Load(true);
    if (format == kVideoOutputAVI)
        s.AVI_FFMPEG_Type = 0; // MPEG-4 through FFmpeg
    return s;
}

LEncoderPicture Picture(const Input& in, int i)
{
    const auto& f = in.frames[size_t(i % kDistinct)];
    LEncoderPicture p;
    p.planes[0] = f.data();
    p.planes[1] = f.data() + size_t(kWidth) * kHeight;
    p.planes[2] = p.planes[1] + size_t(kWidth) * kHeight / 4;
    p.strides[0] = kWidth;
    p.strides[1] = p.strides[2] = kWidth / 2;
    p.width = kWidth;
    p.height = kHeight;
    p.timeMs = int64_t(i) * 1000 / kFps;
    return p;
}

double FileMB(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? double(st.st_size) / 1e6 : 0;
}

// Sound is fed in blocks of one frame's length beside the frames.
template <class WriteFrame, class WriteSound>
bool Feed(const Input& in, WriteFrame&& frame, WriteSound&& sound)
{
    const int block = kRate / kFps;
    for (int i = 0; i < kFps * kSeconds; ++i)
        if (!frame(Picture(in, i)) || !sound(in.sound.data() + size_t(i) * block * kChannels, block))
            return false;
    return true;
}

void OursFFmpeg(benchmark::State& state, int format, const char* name)
{
    const Input& in = TheInput();
    const std::string path = Dir() + "/" + name;
    for (auto _ : state) {
        auto manager = std::make_shared<LFFMPEGSinkManager>(Settings(format), VORN_ENCODER_PROGRAMS);
        LEncoderVideoFormat vf;
        vf.width = kWidth;
        vf.height = kHeight;
        vf.framerate = kFps;
        bool ok = in.ok && manager->InitFile(path.c_str());
        LFFMPEGVideoSink video = LFFMPEGSinkManager::GetVideoSink(manager, vf);
        LFFMPEGSoundSink sound = LFFMPEGSinkManager::GetSoundSink(manager, kRate, kChannels);
        ok = ok && !video.Error() && !sound.Error() && manager->Init();
        ok = ok && Feed(in, [&](const LEncoderPicture& p) { return video.WriteFrame(p); },
                        [&](const int* s, int n) { return sound.Write(s, n); });
        ok = manager->Finish() && ok;
        if (!ok) {
            state.SkipWithError("the output was refused");
            return;
        }
    }
    state.counters["MB"] = FileMB(path);
}

void OursH264(benchmark::State& state)
{
    const Input& in = TheInput();
    const std::string path = Dir() + "/ours.mp4";
    for (auto _ : state) {
        LSinkManagerNative parts(VORN_ENCODER_PROGRAMS);
        auto manager = std::make_shared<LSinkManager>(Settings(kVideoOutputMP4), true, path.c_str(), parts);
        LEncoderVideoFormat vf;
        vf.width = kWidth;
        vf.height = kHeight;
        vf.framerate = kFps;
        LSinkManagerVideoSink video = LSinkManager::GetVideoSink(manager, vf);
        LSinkManagerSoundSink sound = LSinkManager::GetSoundSink(manager, kRate, kChannels);
        bool ok = in.ok && !video.Error() && !sound.Error() && manager->Multiplexer()->Init();
        ok = ok && Feed(in, [&](const LEncoderPicture& p) { return video.WriteFrame(p); },
                        [&](const int* s, int n) { return sound.Write(s, n); });
        ok = manager->Finish() && ok;
        if (!ok) {
            state.SkipWithError("the output was refused");
            return;
        }
    }
    state.counters["MB"] = FileMB(path);
}

void Peer(benchmark::State& state, const std::vector<std::string>& codecOptions, const char* name)
{
    const Input& in = TheInput();
    const std::string path = Dir() + "/" + name;
    const std::string threads = std::to_string(sysconf(_SC_NPROCESSORS_ONLN));
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-y", "-v", "error", "-f", "rawvideo", "-pix_fmt",
                                     "yuv420p", "-s", std::to_string(kWidth) + "x" + std::to_string(kHeight), "-r",
                                     std::to_string(kFps), "-stream_loop", std::to_string(kSeconds - 1), "-i",
                                     in.yuvPath, "-f", "s16le", "-ar", std::to_string(kRate), "-ac",
                                     std::to_string(kChannels), "-i", in.pcmPath, "-t", std::to_string(kSeconds),
                                     "-threads", threads};
    argv.insert(argv.end(), codecOptions.begin(), codecOptions.end());
    argv.push_back(path);
    for (auto _ : state)
        if (!in.ok || !benchprogram::RunProgram(argv)) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
    state.counters["MB"] = FileMB(path);
}

} // namespace

// The encoder options the sink managers give, spelled for ffmpeg.
BENCHMARK_CAPTURE(OursFFmpeg, avi, kVideoOutputAVI, "ours.avi")->Name("MPEG4AVI/Ours")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(Peer, avi,
                  {"-c:v", "mpeg4", "-qscale:v", "4", "-g", "300", "-vtag", "XVID", "-c:a", "libmp3lame", "-b:a",
                   "128k"},
                  "peer.avi")
    ->Name("MPEG4AVI/ffmpeg")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(OursH264)->Name("H264MP4/Ours")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(Peer, mp4,
                  {"-c:v", "libx264", "-preset", "medium", "-crf", "23", "-profile:v", "high", "-level", "3.0",
                   "-c:a", "aac", "-b:a", "128k", "-movflags", "faststart"},
                  "peer.mp4")
    ->Name("H264MP4/ffmpeg")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(OursFFmpeg, webm, kVideoOutputWEBM, "ours.webm")->Name("VP8WebM/Ours")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(Peer, webm,
                  {"-c:v", "libvpx", "-quality", "good", "-crf", "10", "-cpu-used", "1", "-qmin", "4", "-qmax", "63",
                   "-b:v", "12288k", "-g", "12", "-c:a", "libvorbis", "-q:a", "8"},
                  "peer.webm")
    ->Name("VP8WebM/ffmpeg")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

BENCH_PAIRS_MAIN()
