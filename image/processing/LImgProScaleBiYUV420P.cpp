#include "LImgProScaleBiYUV420P.h"

#include "LPixelConvertSIMD.h"
#include "LPixelRows.h"
#include "LScaleBiHelper.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

namespace {

constexpr uint8_t kHalfWeight = 127; // rows exactly between two anchors

inline uint8_t Blend(uint32_t p, uint32_t q, uint32_t w)
{
    return uint8_t((int32_t(p) * 256 + (int32_t(q) - int32_t(p)) * int32_t(w)) >> 8);
}

bool PlaneSizesOk(int32_t dstWidth, int32_t dstHeight, int32_t srcWidth, int32_t srcHeight)
{
    return dstWidth >= 1 && dstHeight >= 1 && srcWidth >= 1 && srcHeight >= 1;
}

// The line rules are written once against a sink that either computes the
// bytes (ByteSink) or records which source pixels and weight make each
// output (LinePlan), so the planned kernels give the rules' bytes exactly.
// Sink operations, k the output index and s, t source indices (t is s or s + 1):
//   Copy(k, s)            dst[k] = src[s]
//   Blend(k, s, t, w)     dst[k] = (src[s] * 256 + (src[t] - src[s]) * w) >> 8
//   Average(k, s, t)      dst[k] = (src[s] + src[t]) >> 1, the blend with w = 128
//   Quarter(k, s, t, up)  dst[k] = p + h -/+ r with h = floor((q - p) / 2) and
//                         r = h / 2 toward zero, p = src[s], q = src[t]
struct ByteSink {
    uint8_t* dst;
    const uint8_t* src;

    void Copy(int32_t k, int32_t s) { dst[k] = src[s]; }
    void Blend(int32_t k, int32_t s, int32_t t, uint32_t w) { dst[k] = ::Blend(src[s], src[t], w); }
    void Average(int32_t k, int32_t s, int32_t t) { dst[k] = uint8_t((src[s] + src[t]) >> 1); }
    void Quarter(int32_t k, int32_t s, int32_t t, bool up)
    {
        const int32_t p = src[s];
        const int32_t h = (int32_t(src[t]) - p) >> 1; // floor
        const int32_t r = h / 2;                      // toward zero
        dst[k] = uint8_t(up ? p + h + r : p + h - r);
    }
};

// The shrinking rule: each output follows the source pixels skipped before it.
template <class Sink>
void ShrinkLine(Sink& out, int32_t ld, int32_t ls, const uint8_t* table)
{
    int64_t e = 2 * int64_t(ld) - ls;
    int32_t n = 0, d = 0, s = 0;
    auto place = [&] {
        if (n == 0)
            out.Copy(d, s);
        else
            out.Blend(d, s - 1, s, LScaleBiStep(table, n));
    };
    for (int32_t i = 0; i < ls; ++i) {
        ++s;
        if (e < 0) {
            ++n;
            e += 2 * int64_t(ld);
        } else {
            ++d;
            place();
            n = 0;
            e += 2 * (int64_t(ld) - ls);
        }
    }
    if (e < 0)
        place();
}

// Growing by at most two: every position is a source pixel or the average of two.
template <class Sink>
void GrowLineUpToTwice(Sink& out, int32_t ld, int32_t ls)
{
    int64_t e = 2 * int64_t(ls) - ld;
    int32_t g = 0;
    for (int32_t k = 1; k <= ld; ++k) {
        if (e < 0) {
            out.Average(k, g, std::min(g + 1, ls));
            e += 2 * int64_t(ls);
        } else {
            ++g;
            out.Copy(k, g);
            e += 2 * (int64_t(ls) - ld);
        }
    }
    out.Copy(ld, g);
}

// The pending run at outputs first.. between anchors src[s - 1] and src[s]:
// one and two positions by shifts, longer runs by the table.
template <class Sink>
void FillRun(Sink& out, int32_t first, int32_t n, int32_t s, const uint8_t* table)
{
    if (n == 1) {
        out.Average(first, s - 1, s);
    } else if (n == 2) {
        out.Quarter(first, s - 1, s, false);
        out.Quarter(first + 1, s - 1, s, true);
    } else {
        for (int32_t k = 1; k <= n; ++k)
            out.Blend(first + k - 1, s - 1, s, LScaleBiWeight(table, k, n));
    }
}

// Growing by more than two: anchors take source pixels, runs between them blend.
template <class Sink>
void GrowLine(Sink& out, int32_t ld, int32_t ls, const uint8_t* table)
{
    int64_t e = 2 * int64_t(ls) - ld;
    int32_t n = 0, a = 0, s = 0;
    for (int32_t i = 0; i < ld; ++i) {
        if (e < 0) {
            ++n;
            e += 2 * int64_t(ls);
        } else {
            ++s;
            out.Copy(a + n + 1, s);
            if (n > 0)
                FillRun(out, a + 1, n, s, table);
            a += n + 1;
            n = 0;
            e += 2 * (int64_t(ls) - ld);
        }
    }
    for (int32_t k = 1; k <= n; ++k)
        out.Copy(a + k, s);
}

// dst[0] = src[0], then the rule for the ratio of the last indices.
template <class Sink>
void LineRules(Sink& out, int32_t dstLast, int32_t srcLast, const uint8_t* table)
{
    out.Copy(0, 0);
    if (dstLast < srcLast)
        ShrinkLine(out, dstLast, srcLast, table); // 2.
    else if (dstLast <= 2 * int64_t(srcLast))
        GrowLineUpToTwice(out, dstLast, srcLast); // 3.
    else
        GrowLine(out, dstLast, srcLast, table); // 4.
}

// A row's mapping worked out once per plane, so that every row of the plane
// runs without branches on the geometry: output k reads src[first[k]] and
// src[first[k] + next[k]] (next is 0 or 1) and either blends them with
// weight[k] or, for kind 1 and 2, takes the lower or upper quarter point.
// Blocks of 8 outputs whose sources lie within 16 bytes gather them with one
// byte shuffle each. It lives on the stack: wider rows take the line rules.
constexpr int32_t kPlanMaxOutputs = 4096;
constexpr int32_t kPlanBlock = 8;
constexpr int32_t kPlanWindow = 16;

struct LinePlan {
    enum Kind : uint8_t { kBlend = 0, kQuarterDown = 1, kQuarterUp = 2 };

    int32_t outputs = 0;
    int32_t sourceWidth = 0;
    int32_t first[kPlanMaxOutputs];
    uint8_t next[kPlanMaxOutputs];
    uint8_t weight[kPlanMaxOutputs];
    uint8_t kind[kPlanMaxOutputs];
    // Per block: where its 16-byte window starts (-1: outside the row, use
    // the scalar path) and the shuffle that puts src[first[k]] in lane k as a
    // 16-bit value (high bytes 0x80, which the shuffle turns into zero).
    int32_t windowStart[kPlanMaxOutputs / kPlanBlock];
    alignas(32) uint8_t shuffle[kPlanMaxOutputs / kPlanBlock][kPlanWindow];

    void Copy(int32_t k, int32_t s) { Set(k, s, 0, 0, kBlend); }
    void Blend(int32_t k, int32_t s, int32_t t, uint32_t w) { Set(k, s, t - s, uint8_t(w), kBlend); }
    void Average(int32_t k, int32_t s, int32_t t) { Set(k, s, t - s, 128, kBlend); }
    void Quarter(int32_t k, int32_t s, int32_t t, bool up) { Set(k, s, t - s, 0, up ? kQuarterUp : kQuarterDown); }

    void Set(int32_t k, int32_t s, int32_t step, uint8_t w, Kind how)
    {
        first[k] = s;
        next[k] = uint8_t(step);
        weight[k] = w;
        kind[k] = how;
    }

    // False when the row is too wide for the plan.
    bool Build(int32_t dstLast, int32_t srcLast, const uint8_t* table)
    {
        if (dstLast < 0 || srcLast < 0 || dstLast >= kPlanMaxOutputs)
            return false;
        outputs = dstLast + 1;
        sourceWidth = srcLast + 1;
        for (int32_t k = 0; k < outputs; ++k)
            Copy(k, 0);
        LineRules(*this, dstLast, srcLast, table);
        for (int32_t b = 0; b + kPlanBlock <= outputs; b += kPlanBlock)
            PlaceWindow(b);
        return true;
    }

    void PlaceWindow(int32_t b)
    {
        int32_t low = first[b], high = first[b];
        for (int32_t k = b; k < b + kPlanBlock; ++k) {
            low = std::min(low, first[k]);
            high = std::max(high, first[k] + next[k]);
        }
        // The window never reads past the row's last byte.
        const int32_t start = std::min(low, sourceWidth - kPlanWindow);
        int32_t& window = windowStart[b / kPlanBlock];
        window = -1;
        if (start < 0 || high - start >= kPlanWindow)
            return;
        window = start;
        for (int32_t k = 0; k < kPlanBlock; ++k) {
            shuffle[b / kPlanBlock][2 * k] = uint8_t(first[b + k] - start);
            shuffle[b / kPlanBlock][2 * k + 1] = 0x80;
        }
    }

    uint8_t Output(const uint8_t* src, int32_t k) const
    {
        const int32_t p = src[first[k]];
        const int32_t d = int32_t(src[first[k] + next[k]]) - p;
        if (kind[k] == kBlend)
            return uint8_t(p + ((d * int32_t(weight[k])) >> 8));
        const int32_t h = d >> 1;
        const int32_t r = h / 2;
        return uint8_t(kind[k] == kQuarterUp ? p + h + r : p + h - r);
    }

    void RunScalar(uint8_t* dst, const uint8_t* src, int32_t from, int32_t to) const
    {
        for (int32_t k = from; k < to; ++k)
            dst[k] = Output(src, k);
    }

    void Run(uint8_t* dst, const uint8_t* src) const;
};

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
// Eight outputs in 16-bit lanes. The blend p + floor(d * w / 256) is the
// high half of (2d) * (128w), which fits signed 16-bit lanes; the quarter
// points use arithmetic shifts, with r rounded toward zero by adding the
// sign bit before halving.
__attribute__((target("ssse3"))) void RunPlanSSSE3(const LinePlan& plan, uint8_t* dst, const uint8_t* src)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi16(1);
    const __m128i two = _mm_set1_epi16(2);
    int32_t b = 0;
    for (; b + kPlanBlock <= plan.outputs; b += kPlanBlock) {
        const int32_t window = plan.windowStart[b / kPlanBlock];
        if (window < 0) {
            plan.RunScalar(dst, src, b, b + kPlanBlock);
            continue;
        }
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + window));
        const __m128i pick = _mm_load_si128(reinterpret_cast<const __m128i*>(plan.shuffle[b / kPlanBlock]));
        const __m128i next = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(plan.next + b)), zero);
        const __m128i p = _mm_shuffle_epi8(bytes, pick);
        const __m128i q = _mm_shuffle_epi8(bytes, _mm_add_epi8(pick, next));
        const __m128i d = _mm_sub_epi16(q, p);

        const __m128i weight =
            _mm_slli_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(plan.weight + b)), zero), 7);
        const __m128i blend = _mm_add_epi16(p, _mm_mulhi_epi16(_mm_add_epi16(d, d), weight));

        const __m128i kind = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(plan.kind + b)), zero);
        const __m128i h = _mm_srai_epi16(d, 1);
        const __m128i r = _mm_srai_epi16(_mm_add_epi16(h, _mm_srli_epi16(h, 15)), 1);
        const __m128i down = _mm_cmpeq_epi16(kind, one);
        const __m128i up = _mm_cmpeq_epi16(kind, two);
        const __m128i signedR = _mm_sub_epi16(_mm_xor_si128(r, down), down); // -r where down
        const __m128i quarter = _mm_add_epi16(_mm_add_epi16(p, h), signedR);
        const __m128i isQuarter = _mm_or_si128(down, up);
        const __m128i result = _mm_or_si128(_mm_and_si128(isQuarter, quarter), _mm_andnot_si128(isQuarter, blend));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + b), _mm_packus_epi16(result, result));
    }
    plan.RunScalar(dst, src, b, plan.outputs);
}

// Two blocks at once, one in each 128-bit half (byte shuffles stay within
// their half, so each half gathers from its own window).
__attribute__((target("avx2"))) void RunPlanAVX2(const LinePlan& plan, uint8_t* dst, const uint8_t* src)
{
    const __m256i one = _mm256_set1_epi16(1);
    const __m256i two = _mm256_set1_epi16(2);
    constexpr int32_t kPair = 2 * kPlanBlock;
    int32_t b = 0;
    for (; b + kPair <= plan.outputs; b += kPair) {
        const int32_t first = plan.windowStart[b / kPlanBlock];
        const int32_t second = plan.windowStart[b / kPlanBlock + 1];
        if (first < 0 || second < 0) {
            plan.RunScalar(dst, src, b, b + kPair);
            continue;
        }
        const __m256i bytes =
            _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + first))),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + second)), 1);
        const __m256i pick = _mm256_load_si256(reinterpret_cast<const __m256i*>(plan.shuffle[b / kPlanBlock]));
        const __m256i next = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(plan.next + b)));
        const __m256i p = _mm256_shuffle_epi8(bytes, pick);
        const __m256i q = _mm256_shuffle_epi8(bytes, _mm256_add_epi8(pick, next));
        const __m256i d = _mm256_sub_epi16(q, p);

        const __m256i weight =
            _mm256_slli_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(plan.weight + b))), 7);
        const __m256i blend = _mm256_add_epi16(p, _mm256_mulhi_epi16(_mm256_add_epi16(d, d), weight));

        const __m256i kind = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(plan.kind + b)));
        const __m256i h = _mm256_srai_epi16(d, 1);
        const __m256i r = _mm256_srai_epi16(_mm256_add_epi16(h, _mm256_srli_epi16(h, 15)), 1);
        const __m256i down = _mm256_cmpeq_epi16(kind, one);
        const __m256i up = _mm256_cmpeq_epi16(kind, two);
        const __m256i signedR = _mm256_sub_epi16(_mm256_xor_si256(r, down), down);
        const __m256i quarter = _mm256_add_epi16(_mm256_add_epi16(p, h), signedR);
        const __m256i result = _mm256_blendv_epi8(blend, quarter, _mm256_or_si256(down, up));
        const __m128i packed = _mm_packus_epi16(_mm256_castsi256_si128(result), _mm256_extracti128_si256(result, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + b), packed);
    }
    plan.RunScalar(dst, src, b, plan.outputs);
}
#endif

void LinePlan::Run(uint8_t* dst, const uint8_t* src) const
{
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
    if (LPixelConvertSIMD::UseAVX2()) {
        RunPlanAVX2(*this, dst, src);
        return;
    }
    if (LPixelConvertSIMD::UseSSSE3()) {
        RunPlanSSSE3(*this, dst, src);
        return;
    }
#endif
    RunScalar(dst, src, 0, outputs);
}

// The plan for a plane's rows, or none: at the scalar level, for rows wider
// than the plan, and for rows the plan cannot speed up.
const LinePlan* PlanFor(LinePlan& plan, int32_t dstWidth, int32_t srcWidth, const uint8_t* table)
{
    if (!LPixelConvertSIMD::UseSSE2())
        return nullptr;
    return plan.Build(dstWidth - 1, srcWidth - 1, table) ? &plan : nullptr;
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
    const LinePlan* plan;

    uint8_t* Row(int32_t d) { return dst + d * dstStride; }
    void Scale(uint8_t* out, int32_t s)
    {
        if (plan)
            plan->Run(out, src + s * srcStride);
        else
            scaler.DrawLineGrayscale(out, src + s * srcStride, dstWidth - 1, srcWidth - 1);
    }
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
    const LinePlan* plan;

    uint8_t* Row(int32_t d) { return dstU + d * dstStride; }
    uint8_t* V(const uint8_t* uRow) { return dstV + (uRow - dstU); }
    void Scale(uint8_t* out, int32_t s)
    {
        if (plan) {
            plan->Run(out, srcU + s * srcStride);
            plan->Run(V(out), srcV + s * srcStride);
            return;
        }
        scaler.DrawLineGrayscaleDual(out, V(out), srcU + s * srcStride, srcV + s * srcStride, dstWidth - 1,
                                     srcWidth - 1);
    }
    void Blend(uint8_t* out, const uint8_t* a, const uint8_t* b, uint32_t w)
    {
        LImgProScaleBiYUV420P::DrawLerpLineGrayscale(out, a, b, uint8_t(w), dstWidth);
        LImgProScaleBiYUV420P::DrawLerpLineGrayscale(V(out), V(a), V(b), uint8_t(w), dstWidth);
    }
};

} // namespace

void LImgProScaleBiYUV420P::DrawLineGrayscale(uint8_t* dst, const uint8_t* src, int32_t dstLast,
                                              int32_t srcLast) const
{
    if (dstLast < 0 || srcLast < 0)
        return;
    ByteSink out{dst, src};
    LineRules(out, dstLast, srcLast, pDivTable ? pDivTable : arScaleBiHelperDivTable);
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
    LinePlan plan;
    PlaneRows rows{*this,    dst,      ptrdiff_t(dstStride), src, ptrdiff_t(srcStride),
                   dstWidth, srcWidth, PlanFor(plan, dstWidth, srcWidth, pDivTable)};
    LScaleBiRows(rows, pDivTable, dstHeight, srcHeight);
}

void LImgProScaleBiYUV420P::ScaleBiGrayscaleDual(uint8_t* dstU, uint8_t* dstV, int32_t dstWidth,
                                                 unsigned long dstStride, int32_t dstHeight, const uint8_t* srcU,
                                                 const uint8_t* srcV, int32_t srcWidth, unsigned long srcStride,
                                                 int32_t srcHeight) const
{
    if (!dstU || !dstV || !srcU || !srcV || !pDivTable || !PlaneSizesOk(dstWidth, dstHeight, srcWidth, srcHeight))
        return;
    LinePlan plan;
    DualRows rows{*this,    dstU,     dstV, ptrdiff_t(dstStride), srcU, srcV, ptrdiff_t(srcStride),
                  dstWidth, srcWidth, PlanFor(plan, dstWidth, srcWidth, pDivTable)};
    LScaleBiRows(rows, pDivTable, dstHeight, srcHeight);
}

void LImgProScaleBiYUV420P::ScaleBiYUVP(LImageBuffer& dst, const LImageBuffer& src) const
{
    // Same planar code, same orientation, every plane present.
    const pixelformat_t code = src.GetCode();
    if (dst.GetCode() != code || (code != kPixelFormatYUV420P && code != kPixelFormatYUVJ420P))
        return;
    if (dst.IsBottomUp() != src.IsBottomUp() || !LPixelBufferUsable(dst, code) || !LPixelBufferUsable(src, code))
        return;
    const LImageFormat& d = dst.GetFormat();
    const LImageFormat& s = src.GetFormat();

    // Luma.
    ScaleBiGrayscale(dst.GetPlaneData(0), d.width, d.stride, d.height, src.GetPlaneData(0), s.width, s.stride,
                     s.height);

    // Chroma, both planes in one pass when the strides allow.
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
