#include "LImgProScaleBiYUV420P.h"

#include "LPixelRows.h"
#include "LScaleBiHelper.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t kHalfWeight = 127; // rows exactly between two anchors

inline uint8_t Blend(uint32_t p, uint32_t q, uint32_t w)
{
    return uint8_t((int32_t(p) * 256 + (int32_t(q) - int32_t(p)) * int32_t(w)) >> 8);
}

// Rows of one plane, first row in memory first.
struct PlaneRows {
    const LImgProScaleBiYUV420P& scaler;
    uint8_t* dst;
    ptrdiff_t dstStride;
    const uint8_t* src;
    ptrdiff_t srcStride;
    int32_t dstWidth;
    int32_t srcWidth;

    uint8_t* Row(int32_t d) { return dst + d * dstStride; }
    void Scale(uint8_t* out, int32_t s) { scaler.DrawLineGrayscale(out, src + s * srcStride, dstWidth - 1, srcWidth - 1); }
    void Blend(uint8_t* out, const uint8_t* a, const uint8_t* b, uint32_t w)
    {
        LImgProScaleBiYUV420P::DrawLerpLineGrayscale(out, a, b, uint8_t(w), dstWidth);
    }
};

// Two planes of one geometry: rows are named by the U plane, and the V row
// sits at the same offset in its own plane.
struct DualRows {
    const LImgProScaleBiYUV420P& scaler;
    uint8_t* dstU;
    uint8_t* dstV;
    ptrdiff_t dstStride;
    const uint8_t* srcU;
    const uint8_t* srcV;
    ptrdiff_t srcStride;
    int32_t dstWidth;
    int32_t srcWidth;

    uint8_t* Row(int32_t d) { return dstU + d * dstStride; }
    uint8_t* V(const uint8_t* uRow) { return dstV + (uRow - dstU); }
    void Scale(uint8_t* out, int32_t s)
    {
        scaler.DrawLineGrayscaleDual(out, V(out), srcU + s * srcStride, srcV + s * srcStride, dstWidth - 1,
                                     srcWidth - 1);
    }
    void Blend(uint8_t* out, const uint8_t* a, const uint8_t* b, uint32_t w)
    {
        LImgProScaleBiYUV420P::DrawLerpLineGrayscale(out, a, b, uint8_t(w), dstWidth);
        LImgProScaleBiYUV420P::DrawLerpLineGrayscale(V(out), V(a), V(b), uint8_t(w), dstWidth);
    }
};

bool PlaneSizesOk(int32_t dstWidth, int32_t dstHeight, int32_t srcWidth, int32_t srcHeight)
{
    return dstWidth >= 1 && dstHeight >= 1 && srcWidth >= 1 && srcHeight >= 1;
}

// The shrinking rule: each output follows the source pixels skipped before it.
void ShrinkLine(uint8_t* dst, const uint8_t* src, int32_t ld, int32_t ls, const uint8_t* table)
{
    int64_t e = 2 * int64_t(ld) - ls;
    int32_t n = 0, d = 0, s = 0;
    for (int32_t i = 0; i < ls; ++i) {
        ++s;
        if (e < 0) {
            ++n;
            e += 2 * int64_t(ld);
        } else {
            ++d;
            dst[d] = n == 0 ? src[s] : Blend(src[s - 1], src[s], LScaleBiStep(table, n));
            n = 0;
            e += 2 * (int64_t(ld) - ls);
        }
    }
    if (e < 0)
        dst[d] = n == 0 ? src[s] : Blend(src[s - 1], src[s], LScaleBiStep(table, n));
}

// Growing by at most two: every position is a source pixel or the average of two.
void GrowLineUpToTwice(uint8_t* dst, const uint8_t* src, int32_t ld, int32_t ls)
{
    int64_t e = 2 * int64_t(ls) - ld;
    int32_t g = 0;
    for (int32_t k = 1; k <= ld; ++k) {
        if (e < 0) {
            dst[k] = uint8_t((src[g] + src[std::min(g + 1, ls)]) >> 1);
            e += 2 * int64_t(ls);
        } else {
            ++g;
            dst[k] = src[g];
            e += 2 * (int64_t(ls) - ld);
        }
    }
    dst[ld] = src[g];
}

// The pending run between anchors p and q: one and two positions by shifts,
// longer runs by the table.
inline void FillRun(uint8_t* out, int32_t n, uint32_t p, uint32_t q, const uint8_t* table)
{
    if (n == 1) {
        out[0] = uint8_t((p + q) >> 1);
    } else if (n == 2) {
        const int32_t h = (int32_t(q) - int32_t(p)) >> 1; // floor
        const int32_t r = h / 2;                          // toward zero
        out[0] = uint8_t(int32_t(p) + h - r);
        out[1] = uint8_t(int32_t(p) + h + r);
    } else {
        for (int32_t k = 1; k <= n; ++k)
            out[k - 1] = Blend(p, q, LScaleBiWeight(table, k, n));
    }
}

// Growing by more than two: anchors take source pixels, runs between them blend.
void GrowLine(uint8_t* dst, const uint8_t* src, int32_t ld, int32_t ls, const uint8_t* table)
{
    int64_t e = 2 * int64_t(ls) - ld;
    int32_t n = 0, a = 0, s = 0;
    for (int32_t i = 0; i < ld; ++i) {
        if (e < 0) {
            ++n;
            e += 2 * int64_t(ls);
        } else {
            ++s;
            dst[a + n + 1] = src[s];
            if (n > 0)
                FillRun(dst + a + 1, n, src[s - 1], src[s], table);
            a += n + 1;
            n = 0;
            e += 2 * (int64_t(ls) - ld);
        }
    }
    if (n > 0)
        std::memset(dst + a + 1, src[s], size_t(n));
}

} // namespace

void LImgProScaleBiYUV420P::DrawLineGrayscale(uint8_t* dst, const uint8_t* src, int32_t dstLast,
                                              int32_t srcLast) const
{
    if (dstLast < 0 || srcLast < 0)
        return;
    const uint8_t* table = pDivTable ? pDivTable : arScaleBiHelperDivTable;
    // 1.
    dst[0] = src[0];
    if (dstLast < srcLast)
        ShrinkLine(dst, src, dstLast, srcLast, table); // 2.
    else if (dstLast <= 2 * int64_t(srcLast))
        GrowLineUpToTwice(dst, src, dstLast, srcLast); // 3.
    else
        GrowLine(dst, src, dstLast, srcLast, table); // 4.
}

void LImgProScaleBiYUV420P::DrawLineGrayscaleDual(uint8_t* dstU, uint8_t* dstV, const uint8_t* srcU,
                                                  const uint8_t* srcV, int32_t dstLast, int32_t srcLast) const
{
    if (dstLast < srcLast) {
        DrawLineGrayscaleDownscaleDual(dstU, dstV, srcU, srcV, dstLast, srcLast);
        return;
    }
    DrawLineGrayscale(dstU, srcU, dstLast, srcLast);
    DrawLineGrayscale(dstV, srcV, dstLast, srcLast);
}

void LImgProScaleBiYUV420P::DrawLineGrayscaleDownscaleDual(uint8_t* dstU, uint8_t* dstV, const uint8_t* srcU,
                                                           const uint8_t* srcV, int32_t dstLast,
                                                           int32_t srcLast) const
{
    DrawLineGrayscale(dstU, srcU, dstLast, srcLast);
    DrawLineGrayscale(dstV, srcV, dstLast, srcLast);
}

void LImgProScaleBiYUV420P::DrawLerpLineGrayscale(uint8_t* dst, const uint8_t* a, const uint8_t* b, uint8_t w,
                                                  int32_t count)
{
    if (count <= 0)
        return;
    if (w == kHalfWeight)
        LScaleBiAverageBytes(dst, a, b, size_t(count));
    else
        LScaleBiBlendBytes(dst, a, b, w, size_t(count));
}

void LImgProScaleBiYUV420P::ScaleBiGrayscale(uint8_t* dst, int32_t dstWidth, unsigned long dstStride,
                                             int32_t dstHeight, const uint8_t* src, int32_t srcWidth,
                                             unsigned long srcStride, int32_t srcHeight) const
{
    if (!dst || !src || !pDivTable || !PlaneSizesOk(dstWidth, dstHeight, srcWidth, srcHeight))
        return;
    PlaneRows rows{*this, dst, ptrdiff_t(dstStride), src, ptrdiff_t(srcStride), dstWidth, srcWidth};
    LScaleBiRows(rows, pDivTable, dstHeight, srcHeight);
}

void LImgProScaleBiYUV420P::ScaleBiGrayscaleDual(uint8_t* dstU, uint8_t* dstV, int32_t dstWidth,
                                                 unsigned long dstStride, int32_t dstHeight, const uint8_t* srcU,
                                                 const uint8_t* srcV, int32_t srcWidth, unsigned long srcStride,
                                                 int32_t srcHeight) const
{
    if (!dstU || !dstV || !srcU || !srcV || !pDivTable || !PlaneSizesOk(dstWidth, dstHeight, srcWidth, srcHeight))
        return;
    DualRows rows{*this, dstU, dstV, ptrdiff_t(dstStride), srcU, srcV, ptrdiff_t(srcStride), dstWidth, srcWidth};
    LScaleBiRows(rows, pDivTable, dstHeight, srcHeight);
}

void LImgProScaleBiYUV420P::ScaleBiYUVP(LImageBuffer& dst, const LImageBuffer& src) const
{
    // 1. Same planar code, same orientation, every plane present.
    const pixelformat_t code = src.GetCode();
    if (dst.GetCode() != code || (code != kPixelFormatYUV420P && code != kPixelFormatYUVJ420P))
        return;
    if (dst.IsBottomUp() != src.IsBottomUp() || !LPixelBufferUsable(dst, code) || !LPixelBufferUsable(src, code))
        return;
    const LImageFormat& d = dst.GetFormat();
    const LImageFormat& s = src.GetFormat();

    // 2. Luma.
    ScaleBiGrayscale(dst.GetPlaneData(0), d.width, d.stride, d.height, src.GetPlaneData(0), s.width, s.stride,
                     s.height);

    // 3. Chroma, both planes in one pass when the strides allow.
    const int32_t dstChromaWidth = int32_t((int64_t(d.width) + 1) / 2);
    const int32_t dstChromaHeight = int32_t((int64_t(d.height) + 1) / 2);
    const int32_t srcChromaWidth = int32_t((int64_t(s.width) + 1) / 2);
    const int32_t srcChromaHeight = int32_t((int64_t(s.height) + 1) / 2);
    if (d.height >= s.height && d.strideU == d.strideV && s.strideU == s.strideV) {
        ScaleBiGrayscaleDual(dst.GetPlaneData(1), dst.GetPlaneData(2), dstChromaWidth, d.strideU, dstChromaHeight,
                             src.GetPlaneData(1), src.GetPlaneData(2), srcChromaWidth, s.strideU, srcChromaHeight);
        return;
    }
    ScaleBiGrayscale(dst.GetPlaneData(1), dstChromaWidth, d.strideU, dstChromaHeight, src.GetPlaneData(1),
                     srcChromaWidth, s.strideU, srcChromaHeight);
    ScaleBiGrayscale(dst.GetPlaneData(2), dstChromaWidth, d.strideV, dstChromaHeight, src.GetPlaneData(2),
                     srcChromaWidth, s.strideV, srcChromaHeight);
}
