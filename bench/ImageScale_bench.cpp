// Frames scaled per second: our bilinear scalers against libswscale's
// bilinear and fast-bilinear modes, 1920 x 1080 -> 1280 x 720 and
// 640 x 360 -> 1920 x 1080, in BGRA, BGR, RGB565 and YUV 4:2:0. Each run
// also reports "psnr" (dB) of its output against a double-precision
// bilinear reference (pixel centres aligned, edges clamped). After the runs
// a table prints both times and their ratio (ours / peer).
#include "BenchPairs.h"
#include "LImageBuffer.h"
#include "LImgProScaleBi.h"
#include "LImgProScaleBiFast.h"
#include "LImgProScaleBiYUV420P.h"
#include "LScaleBiHelper.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/log.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace {

// Ties our pixel format code to the libswscale one with the same memory layout, so both scalers
// can work on identically filled buffers.
struct Format {
    const char* name;
    pixelformat_t code;
    AVPixelFormat av;
};

const Format kFormats[] = {
    {"BGRA", kPixelFormatB8G8R8A8, AV_PIX_FMT_BGRA},
    {"BGR", kPixelFormatB8G8R8, AV_PIX_FMT_BGR24},
    {"RGB565", kPixelFormatB5G6R5, AV_PIX_FMT_RGB565LE},
    {"YUV420P", kPixelFormatYUV420P, AV_PIX_FMT_YUV420P},
};

struct Sizes {
    int srcW, srcH, dstW, dstH;
};
// One reduction to two thirds and one enlargement by three.
const Sizes kSizes[] = {{1920, 1080, 1280, 720}, {640, 360, 1920, 1080}};

// A smooth picture with some detail, one value per channel in 0..255.
double Picture(double x, double y, int channel, double scale)
{
    // The scale stretches the pattern: with 0.5, chroma sample 100 is taken at position 200, so
    // half-size chroma planes span the same picture area as luma.
    x /= scale;
    y /= scale;
    // The amplitudes add up to 60 + 45 + 18 = 123, so v stays within 5 to 251 and the waves are
    // not flattened by the clamp. The channel number shifts the phases so that the channels
    // differ.
    const double v = 128 + 60 * std::sin(x * 0.031 + channel) + 45 * std::cos(y * 0.027 - 0.5 * channel) +
                     18 * std::sin((x + 2 * y) * 0.11);
    return std::clamp(v, 0.0, 255.0);
}

// Every plane as a list of channel images of doubles: packed formats give
// their colour channels (565 widened to 8 bits), YUV its three planes.
struct Channels {
    // Each plane is stored without row padding, width times height values, and sizes holds its
    // width and height at the same index.
    std::vector<std::vector<double>> planes;
    std::vector<std::pair<int, int>> sizes;
};

// Copies visible pixels only, dropping stride padding so that it can't affect the error figure.
// Packed formats come out in the order blue, green, red, and alpha is not read.
Channels Read(const LImageBuffer& image)
{
    Channels out;
    const LImageFormat& f = image.GetFormat();
    if (f.code == kPixelFormatYUV420P) {
        // Chroma dimensions round up, so an odd width of 5 would give 3 chroma samples.
        const int cw = (f.width + 1) / 2, ch = (f.height + 1) / 2;
        const int w[3] = {f.width, cw, cw}, h[3] = {f.height, ch, ch};
        const uint32_t stride[3] = {f.stride, f.strideU, f.strideV};
        for (int p = 0; p < 3; ++p) {
            std::vector<double> plane(size_t(w[p]) * h[p]);
            for (int y = 0; y < h[p]; ++y)
                for (int x = 0; x < w[p]; ++x)
                    plane[size_t(y) * w[p] + x] = image.GetPlaneData(p)[size_t(y) * stride[p] + x];
            out.planes.push_back(std::move(plane));
            out.sizes.push_back({w[p], h[p]});
        }
        return out;
    }
    for (int c = 0; c < 3; ++c) {
        std::vector<double> plane(size_t(f.width) * f.height);
        for (int y = 0; y < f.height; ++y) {
            const uint8_t* row = image.GetPlaneData(0) + size_t(y) * f.stride;
            for (int x = 0; x < f.width; ++x) {
                double v;
                if (f.code == kPixelFormatB5G6R5) {
                    // The 16-bit word is stored low byte first, whatever the host's byte order,
                    // matching Fill and RGB565LE.
                    const uint16_t w = uint16_t(row[2 * x] | row[2 * x + 1] << 8);
                    const uint32_t bits[3] = {w & 0x1Fu, (w >> 5) & 0x3Fu, uint32_t(w >> 11)};
                    // Repeating the top bits in the low ones maps full scale to full scale: 31
                    // becomes 248 + 7 = 255, and green 63 becomes 252 + 3 = 255.
                    v = c == 1 ? (bits[1] << 2 | bits[1] >> 4) : (bits[c] << 3 | bits[c] >> 2);
                } else {
                    v = row[x * (f.code == kPixelFormatB8G8R8A8 ? 4 : 3) + c];
                }
                plane[size_t(y) * f.width + x] = v;
            }
        }
        out.planes.push_back(std::move(plane));
        out.sizes.push_back({f.width, f.height});
    }
    return out;
}

// Writes the test picture in the image's own format. YUV values are squeezed into video range, at
// most 16 to 235 for luma and 16 to 240 for chroma; packed channels use the pattern value
// directly, truncated to an integer.
void Fill(LImageBuffer& image)
{
    const LImageFormat& f = image.GetFormat();
    if (f.code == kPixelFormatYUV420P) {
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x)
                image.GetPlaneData(0)[size_t(y) * f.stride + x] = uint8_t(16 + Picture(x, y, 0, 1) * 219 / 255);
        for (int p = 1; p <= 2; ++p)
            for (int y = 0; y < (f.height + 1) / 2; ++y)
                for (int x = 0; x < (f.width + 1) / 2; ++x)
                    image.GetPlaneData(p)[size_t(y) * (p == 1 ? f.strideU : f.strideV) + x] =
                        uint8_t(16 + Picture(x, y, p, 0.5) * 224 / 255);
        return;
    }
    for (int y = 0; y < f.height; ++y) {
        uint8_t* row = image.GetPlaneData(0) + size_t(y) * f.stride;
        for (int x = 0; x < f.width; ++x) {
            const uint8_t b = uint8_t(Picture(x, y, 0, 1)), g = uint8_t(Picture(x, y, 1, 1)),
                          r = uint8_t(Picture(x, y, 2, 1));
            if (f.code == kPixelFormatB5G6R5) {
                const uint16_t w = uint16_t((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
                row[2 * x] = uint8_t(w);
                row[2 * x + 1] = uint8_t(w >> 8);
            } else {
                const int size = f.code == kPixelFormatB8G8R8A8 ? 4 : 3;
                row[x * size] = b;
                row[x * size + 1] = g;
                row[x * size + 2] = r;
                // BGRA is made fully opaque; the three-byte format has no fourth byte to write.
                if (size == 4)
                    row[x * size + 3] = 255;
            }
        }
    }
}

// Double-precision bilinear with pixel centres aligned, edges clamped.
std::vector<double> Reference(const std::vector<double>& src, int sw, int sh, int dw, int dh)
{
    std::vector<double> dst(size_t(dw) * dh);
    for (int y = 0; y < dh; ++y) {
        // Maps the centre of an output pixel back to the source. From 1080 to 720 rows, row 0
        // lands at 0.5 * 1.5 - 0.5 = 0.25, so it takes 75% of source row 0 and 25% of row 1. From
        // 360 to 1080, row 0 would land at -0.33 and is clamped to 0.
        const double fy = std::clamp((y + 0.5) * sh / dh - 0.5, 0.0, double(sh - 1));
        // The clamp keeps fy at zero or above, so the cast rounds down. On the last row y1 equals
        // y0 and the weight is zero, which avoids reading past the plane.
        const int y0 = int(fy), y1 = std::min(y0 + 1, sh - 1);
        const double wy = fy - y0;
        for (int x = 0; x < dw; ++x) {
            const double fx = std::clamp((x + 0.5) * sw / dw - 0.5, 0.0, double(sw - 1));
            const int x0 = int(fx), x1 = std::min(x0 + 1, sw - 1);
            const double wx = fx - x0;
            // Only two source pixels per axis are blended, even when shrinking, so a scaler that
            // averages a wider area is counted as deviating from this reference.
            const double top = src[size_t(y0) * sw + x0] * (1 - wx) + src[size_t(y0) * sw + x1] * wx;
            const double bottom = src[size_t(y1) * sw + x0] * (1 - wx) + src[size_t(y1) * sw + x1] * wx;
            dst[size_t(y) * dw + x] = top * (1 - wy) + bottom * wy;
        }
    }
    return dst;
}

double Psnr(const LImageBuffer& src, const LImageBuffer& dst)
{
    // The reference is computed from the stored source, not from the Picture function, so rounding
    // the source to 8 bits or to 565 is not charged to the scaler. Rounding of the output is.
    const Channels in = Read(src), out = Read(dst);
    double squared = 0;
    size_t count = 0;
    for (size_t p = 0; p < in.planes.size(); ++p) {
        const auto [sw, sh] = in.sizes[p];
        const auto [dw, dh] = out.sizes[p];
        const std::vector<double> ref = Reference(in.planes[p], sw, sh, dw, dh);
        for (size_t i = 0; i < ref.size(); ++i) {
            const double d = out.planes[p][i] - ref[i];
            squared += d * d;
        }
        // Errors are pooled by sample count, so in YUV 4:2:0 luma makes up two thirds of the
        // result.
        count += ref.size();
    }
    const double mse = squared / double(count);
    // An exact match would divide by zero, so it reports 99 dB instead. A mean squared error of 1
    // gives about 48.1 dB.
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// One call of body must scale exactly one frame, because the iteration count divided by the
// measured time is reported as frames per second.
template <class Body>
void Measure(benchmark::State& state, Body body)
{
    for (auto _ : state)
        body();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Allocation, filling and the PSNR pass stay outside the timed loop. The PSNR is read from the
// frame left in dst by the last iteration, so it must come after Measure.
void BM_Ours(benchmark::State& state, const Format& format, Sizes s)
{
    LImageBuffer src, dst;
    src.Create(format.code, s.srcW, s.srcH);
    dst.Create(format.code, s.dstW, s.dstH);
    Fill(src);
    LImgProScaleBi packed;
    LImgProScaleBiFast fast;
    LImgProScaleBiYUV420P yuv;
    // The three scalers share one table, fetched before timing starts.
    packed.pDivTable = fast.pDivTable = yuv.pDivTable = LScaleBiHelperGetDivTable();
    LProcessInterfaceVoid job;
    Measure(state, [&] {
        // BGRA and YUV 4:2:0 have dedicated scalers; BGR and RGB565 take the any-format route.
        if (format.code == kPixelFormatB8G8R8A8)
            fast.ScaleBiB8G8R8A8(dst, src);
        else if (format.code == kPixelFormatYUV420P)
            yuv.ScaleBiYUVP(dst, src);
        else
            packed.ProcessImageAnyFormat(job, dst, src);
        benchmark::DoNotOptimize(dst.GetPlaneData(0));
    });
    state.counters["psnr"] = Psnr(src, dst);
}

// Fills the four-entry pointer and stride arrays that sws_scale expects, with unused entries null
// and zero. The pointers refer to the frame's own memory, so the frame must outlive them.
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

void BM_swscale(benchmark::State& state, const Format& format, Sizes s, int flags)
{
    LImageBuffer src, dst;
    src.Create(format.code, s.srcW, s.srcH);
    dst.Create(format.code, s.dstW, s.dstH);
    Fill(src);
    // Created once before the loop, so building the filters is not timed. Source and destination
    // use the same pixel format, so no format change is requested.
    SwsContext* context =
        sws_getContext(s.srcW, s.srcH, format.av, s.dstW, s.dstH, format.av, flags, nullptr, nullptr, nullptr);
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
        // Passes the whole picture as one slice, from row 0 for srcH rows.
        sws_scale(context, srcPlanes, srcStrides, 0, s.srcH, dstPlanes, dstStrides);
        benchmark::DoNotOptimize(dstPlanes[0]);
    });
    sws_freeContext(context);
    state.counters["psnr"] = Psnr(src, dst);
}

int Register()
{
    // Keeps libswscale's messages below error level out of the benchmark output.
    av_log_set_level(AV_LOG_ERROR);
    for (const Format& format : kFormats)
        for (const Sizes& s : kSizes) {
            // Gives names such as BGRA/Ours/1920x1080-1280x720. With four formats, two sizes and
            // three scalers, 24 benchmarks are registered.
            const std::string size = "/" + std::to_string(s.srcW) + "x" + std::to_string(s.srcH) + "-" +
                                     std::to_string(s.dstW) + "x" + std::to_string(s.dstH);
            benchmark::RegisterBenchmark((format.name + std::string("/Ours") + size).c_str(), BM_Ours, format, s)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((format.name + std::string("/swsBilinear") + size).c_str(), BM_swscale,
                                         format, s, SWS_BILINEAR)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((format.name + std::string("/swsFastBilinear") + size).c_str(), BM_swscale,
                                         format, s, SWS_FAST_BILINEAR)
                ->Unit(benchmark::kMillisecond);
        }
    return 0;
}

// Initialising this variable runs Register before main, so the benchmarks exist when the runner
// starts. The value itself carries no information.
const int gRegistered = Register();

} // namespace

BENCH_PAIRS_MAIN()
