// Frame conversions per second: our pixel converters against libswscale on
// the conversions a video path runs per frame, at 1920 x 1080 and 640 x 360.
// libswscale runs same-size with SWS_ACCURATE_RND (exact rounding, as ours).
// After the runs a table prints both times and their ratio (ours / peer,
// below 1 when ours is faster); each run's line shows its frames per second.
#include "BenchPairs.h"
#include "LConvertPixelFormat.h"
#include "LImageBuffer.h"

#include <benchmark/benchmark.h>

#include <string>

extern "C" {
#include <libavutil/log.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace {

struct Pair {
    const char* name;
    pixelformat_t from, to;
    AVPixelFormat avFrom, avTo;
};

const Pair kPairs[] = {
    {"YUV420P->BGRA", kPixelFormatYUV420P, kPixelFormatB8G8R8A8, AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGRA},
    {"YUYV->BGR", kPixelFormatYUYV422, kPixelFormatB8G8R8, AV_PIX_FMT_YUYV422, AV_PIX_FMT_BGR24},
    {"BGRA->YUV420P", kPixelFormatB8G8R8A8, kPixelFormatYUV420P, AV_PIX_FMT_BGRA, AV_PIX_FMT_YUV420P},
    {"BGRA->RGB565", kPixelFormatB8G8R8A8, kPixelFormatB5G6R5, AV_PIX_FMT_BGRA, AV_PIX_FMT_RGB565LE},
    {"YUV420P->YUVJ420P", kPixelFormatYUV420P, kPixelFormatYUVJ420P, AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P},
};

const std::pair<int, int> kSizes[] = {{1920, 1080}, {640, 360}};

// A frame with smooth gradients and some detail, the same for both sides.
void FillFrame(LImageBuffer& frame)
{
    const LImageFormat& f = frame.GetFormat();
    uint8_t* data = frame.GetPlaneData(0);
    const uint32_t size = f.CalculateBufferSize();
    for (uint32_t i = 0; i < size; ++i)
        data[i] = uint8_t((i * 7 + (i / f.stride) * 3 + (i >> 9)) & 0xFF);
}

// One frame per iteration; the "fps" column is frames per second.
template <class Body>
void Measure(benchmark::State& state, Body body)
{
    for (auto _ : state)
        body();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Ours(benchmark::State& state, const Pair& pair, int width, int height)
{
    LImageBuffer src, dst;
    src.Create(pair.from, width, height);
    dst.Create(pair.to, width, height);
    FillFrame(src);
    Measure(state, [&] {
        LConvertPixelFormat(dst, src);
        benchmark::DoNotOptimize(dst.GetPlaneData(0));
    });
}

// Plane pointers and strides of one of our frames, in swscale's terms.
void Planes(LImageBuffer& frame, uint8_t* planes[4], int strides[4])
{
    const LImageFormat& f = frame.GetFormat();
    for (int i = 0; i < 4; ++i) {
        planes[i] = nullptr;
        strides[i] = 0;
    }
    planes[0] = frame.GetPlaneData(0);
    strides[0] = int(f.stride);
    if (LPixelFormatIsPlanar(f.code)) {
        planes[1] = frame.GetPlaneData(1);
        planes[2] = frame.GetPlaneData(2);
        strides[1] = int(f.strideU);
        strides[2] = int(f.strideV);
    }
}

void BM_swscale(benchmark::State& state, const Pair& pair, int width, int height)
{
    LImageBuffer src, dst;
    src.Create(pair.from, width, height);
    dst.Create(pair.to, width, height);
    FillFrame(src);
    SwsContext* context = sws_getContext(width, height, pair.avFrom, width, height, pair.avTo,
                                         SWS_POINT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    if (!context) {
        state.SkipWithError("sws_getContext failed");
        return;
    }
    uint8_t* srcPlanes[4];
    uint8_t* dstPlanes[4];
    int srcStrides[4], dstStrides[4];
    Planes(src, srcPlanes, srcStrides);
    Planes(dst, dstPlanes, dstStrides);
    Measure(state, [&] {
        sws_scale(context, srcPlanes, srcStrides, 0, height, dstPlanes, dstStrides);
        benchmark::DoNotOptimize(dstPlanes[0]);
    });
    sws_freeContext(context);
}

int Register()
{
    av_log_set_level(AV_LOG_ERROR); // the full-range YUVJ format is "deprecated" to libswscale
    for (const Pair& pair : kPairs)
        for (const auto& [width, height] : kSizes) {
            const std::string size = "/" + std::to_string(width) + "x" + std::to_string(height);
            benchmark::RegisterBenchmark((pair.name + std::string("/Ours") + size).c_str(), BM_Ours, pair, width,
                                         height)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((pair.name + std::string("/swscale") + size).c_str(), BM_swscale, pair,
                                         width, height)
                ->Unit(benchmark::kMillisecond);
        }
    return 0;
}

const int gRegistered = Register();

} // namespace

BENCH_PAIRS_MAIN()
