// The encoder programs beside their peers: H.264 through LVideoEncoderH264
// and x264enc8 against libx264 in this process (same preset, CRF, threads),
// and the sound programs against Debian's lame and ffmpeg on the same PCM.
// The programs are found beside this one (build/rel/bin).
#include "BenchPairs.h"
#include "BenchTempFolder.h"
#include "LChildProcess.h"
#include "LSoundEncoderProgram.h"
#include "LVideoEncoderH264.h"

#include <x264.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Feeds the same generated pictures or sound to our encoders and to their peers, and times whole
// encodes, with the start of the encoder inside each iteration. Our encoders are driven one
// picture or block at a time, with finished packets drained after each call and again after Flush.
// The sound peers are separate programs that read a raw file, which RawSound writes once from the
// samples our encoders get in memory. The settings on the two sides are written out separately, so
// a change to one must be made to the other for the comparison to hold.
constexpr int kFrames = 30;
constexpr double kCrf = 23;
constexpr int kThreads = 1;

// Moving pictures: a gradient with a bright box crossing it.
std::vector<std::vector<unsigned char>> Pictures(int width, int height)
{
    std::vector<std::vector<unsigned char>> pictures;
    for (int f = 0; f < kFrames; ++f) {
        // One buffer holds a full-size luma plane and then two quarter-size chroma planes:
        // 1280x720 takes 921,600 + 2 * 230,400 = 1,382,400 bytes.
        std::vector<unsigned char> p(size_t(width) * height * 3 / 2);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // The box is one 64x64 cell that moves a column each picture and a row every
                // second one, wrapping at the edges. At 1280x720 there are 20 columns and 11 whole
                // rows, so picture 21 has it in column 1, row 10.
                const bool box = x / 64 == f % (width / 64) && y / 64 == (f / 2) % (height / 64);
                // The gradient stays within 16 to 215, so the box at 235 is brighter than
                // everything around it; 3 * f shifts the gradient from picture to picture.
                p[size_t(y) * width + x] = box ? 235 : static_cast<unsigned char>(16 + (x + y + 3 * f) % 200);
            }
        for (size_t i = size_t(width) * height; i < p.size(); ++i)
            p[i] = static_cast<unsigned char>(128 + (i % 37));
        pictures.push_back(std::move(p));
    }
    return pictures;
}

void Ours(benchmark::State& state)
{
    const int width = int(state.range(0)), height = width * 9 / 16;
    const auto pictures = Pictures(width, height);
    for (auto _ : state) {
        LEncoderVideoFormat format;
        format.width = width;
        format.height = height;
        format.framerate = 25;
        LVideoEncoderH264 encoder(format, kCrf, kThreads, false, false, kH264High, 30, false, -1, -1, -1, false);
        if (encoder.failed) {
            state.SkipWithError("x264enc8 did not start");
            return;
        }
        LMediaPacket packet;
        size_t bytes = 0;
        for (int f = 0; f < kFrames; ++f) {
            LEncoderPicture frame;
            // The planes point straight into the generated picture, at the offsets Pictures laid
            // out: luma, then chroma at width * height, then a quarter of that further on.
            frame.planes[0] = pictures[size_t(f)].data();
            frame.planes[1] = frame.planes[0] + width * height;
            frame.planes[2] = frame.planes[1] + width * height / 4;
            frame.strides[0] = width;
            frame.strides[1] = frame.strides[2] = width / 2;
            frame.width = width;
            frame.height = height;
            // 40 ms a picture matches the 25 pictures per second set in the format.
            frame.timeMs = f * 40;
            encoder.Encode(frame);
            while (encoder.GetNextPacket(packet))
                bytes += size_t(packet.size);
        }
        // Pictures the encoder still holds come out only after Flush, so the packets have to be
        // drained a second time.
        encoder.Flush();
        while (encoder.GetNextPacket(packet))
            bytes += size_t(packet.size);
        benchmark::DoNotOptimize(bytes);
    }
}

void Libx264(benchmark::State& state)
{
    const int width = int(state.range(0)), height = width * 9 / 16;
    const auto pictures = Pictures(width, height);
    for (auto _ : state) {
        x264_param_t param;
        x264_param_default_preset(&param, "medium", nullptr);
        param.i_csp = X264_CSP_I420;
        param.i_width = width;
        param.i_height = height;
        param.i_fps_num = 25;
        param.i_fps_den = 1;
        // With a time base of 1/25 s, the picture number serves as its timestamp: i_pts 5 is 200
        // ms, the same time our encoder is given.
        param.i_timebase_num = 1;
        param.i_timebase_den = 25;
        param.b_vfr_input = 1;
        param.rc.i_rc_method = X264_RC_CRF;
        param.rc.f_rf_constant = kCrf;
        param.i_threads = kThreads;
        param.b_annexb = 1;
        param.b_repeat_headers = 1;
        param.i_level_idc = 30;
        param.i_log_level = X264_LOG_ERROR;
        // Applied after the other settings, because it adjusts the parameters already set to fit
        // the profile.
        x264_param_apply_profile(&param, "high");
        x264_t* encoder = x264_encoder_open(&param);
        x264_picture_t in, out;
        x264_picture_init(&in);
        in.img.i_csp = X264_CSP_I420;
        in.img.i_plane = 3;
        x264_nal_t* nals;
        int count;
        size_t bytes = 0;
        for (int f = 0; f < kFrames; ++f) {
            // The same copy into a separate buffer that the pipe route makes.
            std::vector<unsigned char> copy = pictures[size_t(f)];
            in.img.plane[0] = copy.data();
            in.img.plane[1] = copy.data() + width * height;
            in.img.plane[2] = in.img.plane[1] + width * height / 4;
            in.img.i_stride[0] = width;
            in.img.i_stride[1] = in.img.i_stride[2] = width / 2;
            in.i_pts = f;
            const int n = x264_encoder_encode(encoder, &nals, &count, &in, &out);
            // The result is the size of the output in bytes, 0 while x264 is still holding
            // pictures back, and negative on an error.
            bytes += n > 0 ? size_t(n) : 0;
        }
        while (x264_encoder_delayed_frames(encoder) > 0) {
            // A null picture asks for one of the delayed pictures; without this loop the last ones
            // would be neither encoded nor counted.
            const int n = x264_encoder_encode(encoder, &nals, &count, nullptr, &out);
            bytes += n > 0 ? size_t(n) : 0;
        }
        x264_encoder_close(encoder);
        benchmark::DoNotOptimize(bytes);
    }
}

// Ten seconds of stereo sine at 44100 Hz.
const std::vector<int>& Sound()
{
    static const std::vector<int> samples = [] {
        std::vector<int> s(441000 * 2);
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = static_cast<int>(12000 * std::sin(2 * M_PI * 440 * double(i / 2) / 44100)) * 16;
        return s;
    }();
    return samples;
}

const std::string& RawSound(benchtemp::TempFolder& folder)
{
    // The file is written on the first call, into the folder passed then; later calls return that
    // path whatever folder they pass.
    static const std::string path = [&] {
        const std::string p = folder.Path() + "/sine.raw";
        std::vector<int16_t> pcm(Sound().size());
        for (size_t i = 0; i < pcm.size(); ++i)
            pcm[i] = static_cast<int16_t>(Sound()[i] >> 4);
        // The stream is a temporary, so the file is closed when this statement ends, before a peer
        // program opens it.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<char*>(pcm.data()), std::streamsize(pcm.size() * 2));
        return p;
    }();
    return path;
}

benchtemp::TempFolder& Folder()
{
    static benchtemp::TempFolder folder("vorn-encoders-bench");
    return folder;
}

template <typename Encoder> void OursSound(benchmark::State& state, int frameSamples)
{
    for (auto _ : state) {
        bool failed = true;
        std::unique_ptr<LSoundEncoderProgram> encoder;
        // The two constructors take different arguments, but both results are checked through
        // encoder->failed.
        if constexpr (std::is_same_v<Encoder, LSoundEncoderMP3>)
            encoder = std::make_unique<LSoundEncoderMP3>(44100, 2, 128, failed);
        else
            encoder = std::make_unique<LSoundEncoderAAC>(44100, 2, 128, true);
        if (encoder->failed) {
            state.SkipWithError("the encoder program did not start");
            return;
        }
        LMediaPacket packet;
        size_t bytes = 0;
        const int frames = int(Sound().size() / 2);
        for (int at = 0; at < frames; at += frameSamples) {
            // The last block is cut to what is left: with 1152 frames a block, 441,000 frames take
            // 382 full blocks and one of 936.
            encoder->Encode(Sound().data() + size_t(at) * 2, std::min(frameSamples, frames - at));
            while (encoder->GetNextPacket(packet))
                bytes += size_t(packet.size);
        }
        encoder->Flush();
        while (encoder->GetNextPacket(packet))
            bytes += size_t(packet.size);
        benchmark::DoNotOptimize(bytes);
    }
}

void RunPeer(benchmark::State& state, std::vector<const char*> argv)
{
    // The argument list must end with a null pointer. The other pointers belong to strings in the
    // caller, which outlive this call.
    argv.push_back(nullptr);
    for (auto _ : state) {
        LChildProcess child;
        int status = -1;
        // Evaluated left to right, so the wait happens only after a successful start, and the exit
        // code is read only from a status that Wait filled in.
        if (!child.Start(argv.data(), LChildProcess::kNull, LChildProcess::kNull, LChildProcess::kNull) ||
            !child.Wait(status) || LChildProcess::ExitCode(status) != 0) {
            state.SkipWithError("the peer program failed");
            return;
        }
    }
}

void OursMP3(benchmark::State& state)
{
    // 1152 samples per channel is one MPEG-1 Layer III frame.
    OursSound<LSoundEncoderMP3>(state, 1152);
}

void OursAAC(benchmark::State& state)
{
    // 1024 samples per channel is one AAC-LC frame.
    OursSound<LSoundEncoderAAC>(state, 1024);
}

void Lame(benchmark::State& state)
{
    const std::string in = RawSound(Folder()), out = Folder().Path() + "/lame.mp3";
    // The raw file has no header, so rate, sign, byte order and width are all spelled out and must
    // match what RawSound writes.
    RunPeer(state, {"lame", "--quiet", "-r", "-s", "44.1", "--signed", "--little-endian", "--bitwidth", "16", "-m",
                    "j", "--cbr", "-b", "128", in.c_str(), out.c_str()});
}

void FFmpegAAC(benchmark::State& state)
{
    const std::string in = RawSound(Folder()), out = Folder().Path() + "/ffmpeg.m4a";
    // Each iteration writes the same output file; without -y, ffmpeg would refuse to overwrite it
    // from the second iteration on.
    RunPeer(state, {"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "s16le", "-ar", "44100", "-ac", "2",
                    "-i", in.c_str(), "-c:a", "aac", "-b:a", "128k", out.c_str()});
}

} // namespace

// Wall time is used here because work done in a child process does not show in this process's CPU
// time.
BENCHMARK(Ours)->Name("H264Encode/Ours")->Arg(1280)->Arg(1920)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Libx264)->Name("H264Encode/libx264")->Arg(1280)->Arg(1920)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OursMP3)->Name("MP3Encode/Ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Lame)->Name("MP3Encode/lame")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OursAAC)->Name("AACEncode/Ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FFmpegAAC)->Name("AACEncode/ffmpeg")->Unit(benchmark::kMillisecond)->UseRealTime();

BENCH_PAIRS_MAIN()
