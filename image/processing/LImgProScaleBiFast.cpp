/*
 * Resizes images of four-byte pixels, interpolating linearly along each row and leaving the order
 * of rows to LScaleBiRows, which works through the operations of FastRows. ScaleBiB8G8R8A8 checks
 * the buffers, then either copies whole pixels for destinations under three pixels wide or runs
 * the row kernels. DrawLine and DrawLerpLine choose SSE2 or scalar code at run time. Both forms of
 * the line kernel take positions and weights from WalkLine, so they differ only in the arithmetic
 * of one pixel. pDivTable must be set before scaling.
 */
#include "LImgProScaleBiFast.h"

#include "LPixelConvertSIMD.h"
#include "LPixelRows.h"
#include "LScaleBiHelper.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int kPixelBytes = 4;
constexpr uint32_t kOne = 32768;      // a whole source pixel in the step
// One less than kOne, so once the inner loop of WalkLine ends the position lies in -32767..-1 and
// (-position) >> 8 stays in 0..127.
constexpr int32_t kPairAdvance = 32767; // what moving to the next pair takes off

inline uint8_t Clamp255(int32_t v)
{
    return uint8_t(std::clamp(v, 0, 255));
}

// The row kernel's walk; `Emit` writes output i from prev, next and prev's
// share f in 128ths. Loads never go past the last source pixel.
template <class Emit>
inline void WalkLine(uint8_t* dst, const uint8_t* src, int32_t dstWidth, int32_t srcWidth, Emit emit)
{
    // One division per row.
    const uint32_t step = uint32_t(srcWidth - 1) * kOne / uint32_t(dstWidth - 1);
    std::memcpy(dst, src, kPixelBytes);
    const uint8_t* prev = src;
    const uint8_t* next = src + kPixelBytes;
    // Index of the source pixel to fetch at the next advance; pixels 0 and 1 already form the
    // first pair.
    int32_t load = 2;
    int64_t position = -int64_t(kPairAdvance);
    const int32_t last = srcWidth - 1;
    for (int32_t i = 1; i <= dstWidth - 2; ++i) {
        position += step;
        // A shrinking row can pass several source pixels per output. Three pixels to five: step is
        // 2 * 32768 / 4 = 16384, so output 1 sits at -16383 with f = 63; output 2 reaches 1, moves
        // on to pixels 1 and 2 at -32766, and gets f = 127.
        while (position >= 0) {
            prev = next;
            // An advance takes off slightly less than a whole pixel, so on long rows load can pass
            // the last index. Two pixels to 32769 do this at output 32767, where the clamp repeats
            // pixel 1.
            next = src + ptrdiff_t(std::min(load, last)) * kPixelBytes;
            ++load;
            position -= kPairAdvance;
        }
        const int32_t f = int32_t((-position) >> 8);
        emit(dst + ptrdiff_t(i) * kPixelBytes, prev, next, f);
    }
    // The weight of prev stops at 127/128, so the end pixel is copied to come out exact.
    std::memcpy(dst + ptrdiff_t(dstWidth - 1) * kPixelBytes, src + ptrdiff_t(last) * kPixelBytes, kPixelBytes);
}

// The upper source limit keeps the product in WalkLine within 32 bits: 131071 * 32768 =
// 4294934528, just under 2^32. One more pixel would wrap it to 0.
bool LineWidthsOk(int32_t dstWidth, int32_t srcWidth)
{
    return dstWidth >= LImgProScaleBiFast::kMinLineWidth && srcWidth >= LImgProScaleBiFast::kMinSourceWidth &&
           srcWidth <= LImgProScaleBiFast::kMaxSourceWidth;
}

// Floor of a / 128 for the signed products of the row kernel.
inline int32_t FloorDiv128(int32_t v)
{
    // The shift rounds down where a division would round toward zero: -1 gives -1, not 0.
    // _mm_srai_epi16 in the vector kernel rounds the same way.
    return v >> 7;
}

// Rows of a fast-scaled image: one of the two line kernels per row.
struct FastRows {
    LPixelRowWalk dst;
    LPixelRowWalkConst src;
    int32_t dstWidth;
    int32_t srcWidth;

    uint8_t* Row(int32_t d) { return dst.Row(d); }
    void Scale(uint8_t* out, int32_t s) { LImgProScaleBiFast::DrawLine(out, src.Row(s), dstWidth, srcWidth); }
    void Blend(uint8_t* out, const uint8_t* a, const uint8_t* b, uint32_t w)
    {
        // The cast keeps the low 8 bits of w, so a share of 256 would turn into 0.
        LImgProScaleBiFast::DrawLerpLine(out, a, b, uint8_t(w), dstWidth);
    }
};

// A destination one or two pixels wide takes the first (and last) pixel of
// the source row chosen for it.
void FillNarrowRow(uint8_t* out, const uint8_t* in, int32_t dstWidth, int32_t srcWidth)
{
    std::memcpy(out, in, kPixelBytes);
    if (dstWidth == 2)
        std::memcpy(out + kPixelBytes, in + ptrdiff_t(srcWidth - 1) * kPixelBytes, kPixelBytes);
}

// Chooses rows with an integer error term instead of blending them. The term is 64-bit so that
// doubling a height cannot overflow.
void ScaleNarrow(LPixelRowWalk dst, LPixelRowWalkConst src, int32_t dstWidth, int32_t srcWidth, int32_t dstHeight,
                 int32_t srcHeight)
{
    FillNarrowRow(dst.Row(0), src.Row(0), dstWidth, srcWidth);
    const int64_t ld = dstHeight - 1;
    const int64_t ls = srcHeight - 1;
    if (ld < ls) {
        int64_t e = 2 * ld - ls;
        int32_t d = 0;
        // Shrinking walks the source rows, and a later row overwrites an earlier one that landed
        // on the same d. Five rows to three: rows 1 and 2 first receive source rows 1 and 3, then
        // end up with 2 and 4.
        for (int32_t s = 1; s <= ls; ++s) {
            if (e >= 0) {
                ++d;
                e += 2 * (ld - ls);
            } else {
                e += 2 * ld;
            }
            FillNarrowRow(dst.Row(d), src.Row(s), dstWidth, srcWidth);
        }
        return;
    }
    int64_t e = 2 * ls - ld;
    int32_t s = 0;
    // Growing walks the destination rows and repeats source rows: three rows to five take 0, 1, 1,
    // 2, 2. With equal heights e never changes sign and rows copy one to one.
    for (int32_t d = 1; d <= ld; ++d) {
        if (e >= 0) {
            ++s;
            e += 2 * (ls - ld);
        } else {
            e += 2 * ls;
        }
        FillNarrowRow(dst.Row(d), src.Row(s), dstWidth, srcWidth);
    }
}

#if defined(__SSE2__)
void DrawLineSSE2(uint8_t* dst, const uint8_t* src, int32_t dstWidth, int32_t srcWidth)
{
    const __m128i zero = _mm_setzero_si128();
    WalkLine(dst, src, dstWidth, srcWidth, [&](uint8_t* out, const uint8_t* prev, const uint8_t* next, int32_t f) {
        int32_t p, q;
        std::memcpy(&p, prev, 4);
        std::memcpy(&q, next, 4);
        const __m128i vp = _mm_unpacklo_epi8(_mm_cvtsi32_si128(p), zero);
        const __m128i vq = _mm_unpacklo_epi8(_mm_cvtsi32_si128(q), zero);
        // (prev - next) * f fits a signed 16-bit lane; the arithmetic shift floors.
        const __m128i diff = _mm_mullo_epi16(_mm_sub_epi16(vp, vq), _mm_set1_epi16(int16_t(f)));
        const __m128i sum = _mm_add_epi16(vq, _mm_srai_epi16(diff, 7));
        // Packing saturates to 0..255, matching Clamp255 in the scalar form.
        const int32_t result = _mm_cvtsi128_si32(_mm_packus_epi16(sum, sum));
        std::memcpy(out, &result, 4);
    });
}

void DrawLerpLineSSE2(uint8_t* dst, const uint8_t* a, const uint8_t* b, uint8_t w, int32_t count)
{
    const size_t bytes = size_t(count) * kPixelBytes;
    const __m128i zero = _mm_setzero_si128();
    const __m128i weight = _mm_set1_epi16(int16_t(w));
    size_t i = 0;
    for (; i + 16 <= bytes; i += 16) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        auto half = [&](__m128i x, __m128i y) {
            // Halving keeps the product in a signed lane; full 8-bit differences could reach 255 *
            // 255 = 65025.
            const __m128i ha = _mm_srli_epi16(x, 1);
            const __m128i hb = _mm_srli_epi16(y, 1);
            // (b' - a') * w lies within +-127 * 255: a 16-bit lane holds it.
            const __m128i blend = _mm_add_epi16(ha, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(hb, ha), weight), 8));
            return _mm_slli_epi16(blend, 1);
        };
        const __m128i lo = half(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero));
        const __m128i hi = half(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
    }
    // What is left is one to three whole pixels, because bytes is a multiple of 4.
    if (i < bytes)
        LImgProScaleBiFast::DrawLerpLineScalar(dst + i, a + i, b + i, w, int32_t((bytes - i) / kPixelBytes));
}
#endif

} // namespace

void LImgProScaleBiFast::DrawLineScalar(uint8_t* dst, const uint8_t* src, int32_t dstWidth, int32_t srcWidth)
{
    if (!LineWidthsOk(dstWidth, srcWidth))
        return;
    WalkLine(dst, src, dstWidth, srcWidth, [](uint8_t* out, const uint8_t* prev, const uint8_t* next, int32_t f) {
        for (int c = 0; c < kPixelBytes; ++c)
            out[c] = Clamp255(next[c] + FloorDiv128((int32_t(prev[c]) - next[c]) * f));
    });
}

void LImgProScaleBiFast::DrawLerpLineScalar(uint8_t* dst, const uint8_t* a, const uint8_t* b, uint8_t w,
                                            int32_t count)
{
    const size_t bytes = size_t(count > 0 ? count : 0) * kPixelBytes;
    for (size_t i = 0; i < bytes; ++i) {
        const int32_t ha = a[i] >> 1;
        const int32_t hb = b[i] >> 1;
        // With a = 100, b = 201 and w = 128 the halves are 50 and 100, the blend is 75 and the
        // result 150. Even at w = 0 an input of 255 gives 254.
        dst[i] = Clamp255(2 * (ha + ((hb - ha) * int32_t(w) >> 8)));
    }
}

void LImgProScaleBiFast::DrawLine(uint8_t* dst, const uint8_t* src, int32_t dstWidth, int32_t srcWidth)
{
#if defined(__SSE2__)
    if (LPixelConvertSIMD::UseSSE2()) {
        // DrawLineSSE2 does not check widths itself, and WalkLine divides by dstWidth - 1.
        if (LineWidthsOk(dstWidth, srcWidth))
            DrawLineSSE2(dst, src, dstWidth, srcWidth);
        return;
    }
#endif
    DrawLineScalar(dst, src, dstWidth, srcWidth);
}

void LImgProScaleBiFast::DrawLerpLine(uint8_t* dst, const uint8_t* a, const uint8_t* b, uint8_t w, int32_t count)
{
#if defined(__SSE2__)
    // A negative count would become a huge size_t in the vector kernel; the scalar form treats it
    // as zero.
    if (LPixelConvertSIMD::UseSSE2() && count > 0) {
        DrawLerpLineSSE2(dst, a, b, w, count);
        return;
    }
#endif
    DrawLerpLineScalar(dst, a, b, w, count);
}

void LImgProScaleBiFast::ScaleBiB8G8R8A8(LImageBuffer& dst, const LImageBuffer& src) const
{
    // Sizes the scheme cannot work with leave the destination untouched.
    if (src.GetHeight() == 1 || dst.GetHeight() == 1 || !pDivTable)
        return;
    if (!LPixelBufferUsable(dst, kPixelFormatB8G8R8A8) || !LPixelBufferUsable(src, kPixelFormatB8G8R8A8))
        return;
    const int32_t dstWidth = dst.GetWidth();
    const int32_t srcWidth = src.GetWidth();
    // Rows in image order by each buffer's own flag.
    const LPixelRowWalk dstRows = LImageRows(dst);
    const LPixelRowWalkConst srcRows = LImageRows(src);

    // Tested before the source width limits, so a source one pixel wide or wider than
    // kMaxSourceWidth still scales on this path.
    if (dstWidth < kMinLineWidth) {
        // Narrow destinations take whole source pixels.
        ScaleNarrow(dstRows, srcRows, dstWidth, srcWidth, dst.GetHeight(), src.GetHeight());
        return;
    }
    // The row kernel needs two source pixels and a step that fits.
    if (srcWidth < kMinSourceWidth || srcWidth > kMaxSourceWidth)
        return;
    FastRows rows{dstRows, srcRows, dstWidth, srcWidth};
    LScaleBiRows(rows, pDivTable, dst.GetHeight(), src.GetHeight());
}
