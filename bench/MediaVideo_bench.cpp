// Video through media input beside its peers, one thread each:
// - decoding 1080p H.264 and MPEG-2 through LFFMPEGVideoSourceBase (frames
//   handed out without a copy) beside a bare libavcodec loop;
// - YUV 4:2:0 to B8G8R8A8 through LPixelFormatConverterVideoSource beside
//   sws_scale;
// - 1080p to 720p through LVideoScaleBiSource beside the bare kernel of
//   image/processing (what the source adds around it).
// Files are made on first run by ffmpeg. Times are the process's CPU time.
#include "BenchFFmpegAudio.h"
#include "BenchPairs.h"
#include "BenchProgram.h"
#include "BenchTempFolder.h"
#include "LFFMPEGManager.h"
#include "LFFMPEGSourceManager.h"
#include "LImgProScaleBiFast.h"
#include "LImgProScaleBiYUV420P.h"
#include "LPixelFormatConverterVideoSource.h"
#include "LScaleBiHelper.h"
#include "LVideoScaleBiSource.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

namespace {

// Each measurement comes as a pair that gets the same input, so that only the code under test
// differs. The decode pairs hand a clip path and a decode function to RunDecode, which times whole
// passes over the clip. The conversion and scaling pairs take their pixels from RepeatSource: our
// side pulls frames through a wrapping source in ReadThrough, while the other side works straight
// on the picture that Image() returns. Clips, pictures and contexts are set up before the timed
// loops start. A decode that yields nothing or a failed frame read is reported through
// SkipWithError.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// Two thirds of the source on both axes (1920 * 2 / 3 = 1280, 1080 * 2 / 3 = 720), so the picture
// keeps its aspect ratio.
constexpr int kScaledWidth = 1280;
constexpr int kScaledHeight = 720;

// The codec options go between the input and the output path because ffmpeg applies them to the
// output that follows. The generated clip holds 25 * 4 = 100 frames. An existing file is reused by
// name alone, so changed options take effect only once the old file is gone or the name differs.
std::string Fixture(const std::string& name, const std::vector<std::string>& codec)
{
    const std::string& dir = benchtemp::Folder("vorn-media-video-bench");
    const std::string path = dir + "/" + name;
    if (!std::filesystem::exists(path)) {
        std::vector<std::string> args = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                         "testsrc2=size=1920x1080:rate=25:duration=4"};
        args.insert(args.end(), codec.begin(), codec.end());
        args.push_back(path);
        benchprogram::RunProgram(args);
    }
    return path;
}

const std::string& H264()
{
    // Being static, the path is worked out on the first call only, and later benchmarks reuse it.
    static const std::string path =
        Fixture("clip.mp4", {"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-g", "50"});
    return path;
}

const std::string& Mpeg2()
{
    static const std::string path = Fixture("clip.mpg", {"-c:v", "mpeg2video", "-q:v", "4", "-g", "12"});
    return path;
}

// Returns the number of frames read, or 0 when opening or initialising fails, which RunDecode
// turns into an error. The manager lives only for this call, so opening and closing the clip are
// part of the measured time.
long DecodeOurs(const std::string& path)
{
    // This is a static member, so it is set before the manager exists and stays at 1 for the rest
    // of the process.
    LFFMPEGManager::iThreadsCount = 1;
    auto manager = std::make_shared<LFFMPEGSourceManager>();
    if (!manager->Open(path.c_str()))
        return 0;
    LVideoSource source = manager->GetVideoSource();
    // The video source is fetched between Open and Init, and both it and Init must succeed before
    // the first read.
    if (source.Error() || !manager->Init())
        return 0;
    LProcessInterfaceVoid job;
    LVideoFrame frame;
    long frames = 0;
    // One frame object serves the whole clip. The loop ends at the first read that returns false.
    while (source->ReadFrame(job, frame, kVideoReadTimeoutMs))
        ++frames;
    return frames;
}

// Has the same signature and result as DecodeOurs, so RunDecode can take either one as a function
// pointer.
long DecodePeer(const std::string& path)
{
    long frames = 0;
    BenchFFmpegDecode(path, AVMEDIA_TYPE_VIDEO, [&](const AVCodecContext&, const AVFrame&) { ++frames; });
    return frames;
}

// The count kept is that of the last pass. The rate counter multiplies it by the number of passes,
// and the library divides by the measured time: 100 frames in 3 passes make 300, so 1.5 s would
// show as 200 fps.
void RunDecode(benchmark::State& state, const std::string& path, long (*decode)(const std::string&))
{
    long frames = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(frames = decode(path));
    if (frames <= 0)
        state.SkipWithError("nothing decoded");
    state.counters["fps"] = benchmark::Counter(double(frames) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Another buffer's pixels, not owned.
class BorrowedStore : public LImageBufferStore {
public:
    // Only the pointer is kept, so the owner of the pixels must outlive every frame that uses this
    // store.
    explicit BorrowedStore(uint8_t* data) { pData = data; }
};

// Hands out one picture again and again without copying it, as a decoder's
// zero-copy frames arrive.
class RepeatSource : public LVideoSourceBase {
public:
    // Fills the buffer in one run from plane 0, which relies on the other planes following it in
    // the same block. The bytes step by 7 and wrap at 256 (index 36 gives 252, index 37 gives 3).
    // The i / 4093 term shifts the pattern by one more every 4093 bytes, so it does not simply
    // repeat every 256 bytes.
    RepeatSource(pixelformat_t code, int width, int height)
    {
        m_image.Create(code, width, height);
        const uint32_t bytes = m_image.GetFormat().CalculateBufferSize();
        for (uint32_t i = 0; i < bytes; ++i)
            m_image.GetPlaneData(0)[i] = uint8_t(i * 7 + i / 4093);
        // Publishes the picture's layout as the source's format, so a source wrapped around this
        // one can see what it will be given.
        mFormat.image = m_image.GetFormat();
    }
    // Each call makes a new small store around the same pixels, so its cost does not grow with the
    // picture size. The position moves on by 40 ms, one frame at 25 fps, before it is stored. It
    // succeeds every time and ignores the timeout, so the benchmark alone decides how many frames
    // are read.
    bool ReadFrame(LProcessInterface&, LVideoFrame& frame, unsigned) override
    {
        frame.image.AdoptStore(std::make_unique<BorrowedStore>(m_image.GetPlaneData(0)), kImageStoreModeBlock,
                               m_image.GetFormat());
        frame.timeMs = iPosition += 40;
        return true;
    }
    bool Seek(int) override { return true; }
    bool IsEnd() override { return false; }
    const LImageBuffer& Image() const { return m_image; }

private:
    LImageBuffer m_image;
};

// One iteration is one frame pulled through the given source. The same frame object is passed in
// each time, and the first failed read ends the benchmark with an error.
void ReadThrough(benchmark::State& state, LVideoSourceBase& source)
{
    LProcessInterfaceVoid job;
    LVideoFrame frame;
    for (auto _ : state) {
        if (!source.ReadFrame(job, frame, 0)) {
            state.SkipWithError("no frame");
            return;
        }
        benchmark::DoNotOptimize(frame.image.GetPlaneData(0));
    }
}

void BM_ConvertOurs(benchmark::State& state)
{
    LPixelFormatConverterVideoSource converter(LVideoSource(new RepeatSource(kPixelFormatYUV420P, kWidth, kHeight)),
                                               kPixelFormatB8G8R8A8);
    ReadThrough(state, converter);
}

// Converts the same generated picture as BM_ConvertOurs, into an output buffer that is reused by
// every iteration.
void BM_ConvertSwscale(benchmark::State& state)
{
    RepeatSource source(kPixelFormatYUV420P, kWidth, kHeight);
    LImageBuffer out;
    out.Create(kPixelFormatB8G8R8A8, kWidth, kHeight);
    // Input and output sizes are equal, so no resizing is asked for. The context is made once
    // outside the loop and its set-up is not timed.
    SwsContext* context = sws_getContext(kWidth, kHeight, AV_PIX_FMT_YUV420P, kWidth, kHeight, AV_PIX_FMT_BGRA,
                                         SWS_BICUBIC, nullptr, nullptr, nullptr);
    const LImageBuffer& in = source.Image();
    const uint8_t* inPlanes[3] = {in.GetPlaneData(0), in.GetPlaneData(1), in.GetPlaneData(2)};
    // GetStride() serves the first plane. The two chroma planes have strides of their own, which
    // come from the format.
    const int inStrides[3] = {int(in.GetStride()), int(in.GetFormat().strideU), int(in.GetFormat().strideV)};
    uint8_t* outPlanes[1] = {out.GetPlaneData(0)};
    const int outStrides[1] = {int(out.GetStride())};
    for (auto _ : state)
        benchmark::DoNotOptimize(sws_scale(context, inPlanes, inStrides, 0, kHeight, outPlanes, outStrides));
    sws_freeContext(context);
}

void BM_ScaleOurs(benchmark::State& state, pixelformat_t code)
{
    LVideoScaleBiSource scaler(LVideoSource(new RepeatSource(code, kWidth, kHeight)), kScaledWidth, kScaledHeight);
    ReadThrough(state, scaler);
}

// Runs the scaling kernel on the bare picture, with no frames or source around it, so the gap to
// BM_ScaleOurs is what the source adds.
void BM_ScaleKernel(benchmark::State& state, pixelformat_t code)
{
    RepeatSource source(code, kWidth, kHeight);
    LImageBuffer out;
    out.Create(code, kScaledWidth, kScaledHeight);
    LImgProScaleBiYUV420P yuv;
    LImgProScaleBiFast fast;
    // Both kernels share one division table, which has to be in place before either is called.
    yuv.pDivTable = fast.pDivTable = LScaleBiHelperGetDivTable();
    for (auto _ : state) {
        // Every format other than YUV420P lands in the B8G8R8A8 kernel, so a newly registered
        // format needs a branch of its own here.
        if (code == kPixelFormatYUV420P)
            yuv.ScaleBiYUVP(out, source.Image());
        else
            fast.ScaleBiB8G8R8A8(out, source.Image());
        benchmark::DoNotOptimize(out.GetPlaneData(0));
    }
}

// The clip path is an argument, so a missing clip is encoded before RunDecode starts its timed
// loop.
void BM_H264Ours(benchmark::State& state) { RunDecode(state, H264(), DecodeOurs); }
void BM_H264Peer(benchmark::State& state) { RunDecode(state, H264(), DecodePeer); }
void BM_Mpeg2Ours(benchmark::State& state) { RunDecode(state, Mpeg2(), DecodeOurs); }
void BM_Mpeg2Peer(benchmark::State& state) { RunDecode(state, Mpeg2(), DecodePeer); }

} // namespace

// Three passes are fixed for the decoders, since each one already covers a whole clip. The
// conversion and scaling benchmarks leave the iteration count to the library.
BENCHMARK(BM_H264Ours)->Name("DecodeH264/Ours/1080p")->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();
BENCHMARK(BM_H264Peer)->Name("DecodeH264/FFmpeg/1080p")->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();
BENCHMARK(BM_Mpeg2Ours)->Name("DecodeMPEG2/Ours/1080p")->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();
BENCHMARK(BM_Mpeg2Peer)->Name("DecodeMPEG2/FFmpeg/1080p")->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();
BENCHMARK(BM_ConvertOurs)->Name("YUV420ToBGRA/Ours/1080p")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_ConvertSwscale)->Name("YUV420ToBGRA/swscale/1080p")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_ScaleOurs, yuv, kPixelFormatYUV420P)->Name("ScaleYUV420/Ours/1080to720")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_ScaleKernel, yuv, kPixelFormatYUV420P)->Name("ScaleYUV420/Kernel/1080to720")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_ScaleOurs, bgra, kPixelFormatB8G8R8A8)->Name("ScaleBGRA/Ours/1080to720")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_ScaleKernel, bgra, kPixelFormatB8G8R8A8)->Name("ScaleBGRA/Kernel/1080to720")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

BENCH_PAIRS_MAIN_CPU()
