/*
 * Supplies the row routines for the packed RGB pairs that have a faster form than the generic
 * template, plus the B8G8R8 to B8G8R8A8 converter. Each ConvertPixels specialisation passes its
 * kernel to WithKernel, which runs it when SSE2 is enabled and lets ConvertPixelsScalar finish the
 * row. A kernel handles whole groups only and returns the number of pixels done, so it must
 * produce the same bytes as the scalar form or a seam would show within a row.
 */
#include "LConvertPixelFormatRGB.h"

#include "LPixelConvertSIMD.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr uint8_t kOpaque = 255;

void RGBtoRGBARow(uint8_t* dst, const uint8_t* src, unsigned long count)
{
    for (unsigned long i = 0; i < count; ++i) {
        dst[4 * i + 0] = src[3 * i + 0];
        dst[4 * i + 1] = src[3 * i + 1];
        dst[4 * i + 2] = src[3 * i + 2];
        dst[4 * i + 3] = kOpaque;
    }
}

#if defined(__SSE2__)

// Eight B8G8R8A8 pixels per step: each channel's top bits moved into place
// in 32-bit lanes, then narrowed to words.
unsigned long B8G8R8A8ToB5G6R5SSE2(uint8_t* dst, const uint8_t* src, unsigned long count)
{
    const __m128i blueMask = _mm_set1_epi32(0x001F);
    const __m128i greenMask = _mm_set1_epi32(0x07E0);
    const __m128i redMask = _mm_set1_epi32(0xF800);
    unsigned long i = 0;
    for (; i + 8 <= count; i += 8) {
        __m128i words[2];
        for (int half = 0; half < 2; ++half) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * i + 16 * half));
            // A loaded lane holds blue in bits 0-7, green in 8-15 and red in 16-23, so one shift
            // per channel drops its low bits and lands it in place. Blue 255, green 128 and red 8
            // give 0x001F, 0x0400 and 0x0800, together 0x0C1F.
            const __m128i b = _mm_and_si128(_mm_srli_epi32(v, 3), blueMask);
            const __m128i g = _mm_and_si128(_mm_srli_epi32(v, 5), greenMask);
            const __m128i r = _mm_and_si128(_mm_srli_epi32(v, 8), redMask);
            // Sign-extend the low word so the signed pack keeps all 16 bits.
            const __m128i w = _mm_or_si128(_mm_or_si128(b, g), r);
            // Without this, a word such as 0xF800 would enter the pack as 63488 and saturate to
            // 32767. As -2048 it passes through with its bits intact.
            words[half] = _mm_srai_epi32(_mm_slli_epi32(w, 16), 16);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * i), _mm_packs_epi32(words[0], words[1]));
    }
    return i;
}

// Red and blue bytes trade places, four pixels per step.
unsigned long SwapRedBlueSSE2(uint8_t* dst, const uint8_t* src, unsigned long count)
{
    // Green and alpha stay where they are. The swap is its own inverse, so this kernel serves both
    // directions.
    const __m128i keep = _mm_set1_epi32(int32_t(0xFF00FF00u));
    const __m128i low = _mm_set1_epi32(0x000000FF);
    unsigned long i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * i));
        const __m128i first = _mm_and_si128(_mm_srli_epi32(v, 16), low);
        const __m128i third = _mm_slli_epi32(_mm_and_si128(v, low), 16);
        const __m128i out = _mm_or_si128(_mm_and_si128(v, keep), _mm_or_si128(first, third));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * i), out);
    }
    return i;
}

#endif

// Runs a vector kernel when enabled, then the scalar form on what is left.
template <class Dst, class Src>
void WithKernel(unsigned long (*kernel)(uint8_t*, const uint8_t*, unsigned long), uint8_t* dst, const uint8_t* src,
                unsigned long count)
{
    unsigned long done = 0;
    if (kernel && LPixelConvertSIMD::UseSSE2())
        done = kernel(dst, src, count);
    // With 10 pixels and the B5G6R5 kernel, done is 8, so the scalar form starts 16 bytes into dst
    // and 32 into src and converts 2 pixels. With no kernel done stays 0 and it converts the whole
    // run.
    ConvertPixelsScalar<Dst, Src>(dst + done * Dst::kBytesPerPixel, src + done * Src::kBytesPerPixel, count - done);
}

#if defined(__SSE2__)
constexpr auto kB8G8R8A8ToB5G6R5 = B8G8R8A8ToB5G6R5SSE2;
constexpr auto kSwapRedBlue = SwapRedBlueSSE2;
#else
// Null kernels let the specialisations below compile unchanged without SSE2.
constexpr unsigned long (*kB8G8R8A8ToB5G6R5)(uint8_t*, const uint8_t*, unsigned long) = nullptr;
constexpr unsigned long (*kSwapRedBlue)(uint8_t*, const uint8_t*, unsigned long) = nullptr;
#endif

} // namespace

// The header declares this specialisation, so users of the generic template link to it instead of
// instantiating the scalar body.
template <>
void ConvertPixels<LPFB5G6R5, LPFB8G8R8A8>(uint8_t* dst, const uint8_t* src, unsigned long count)
{
    WithKernel<LPFB5G6R5, LPFB8G8R8A8>(kB8G8R8A8ToB5G6R5, dst, src, count);
}

template <>
void ConvertPixels<LPFR8G8B8A8, LPFB8G8R8A8>(uint8_t* dst, const uint8_t* src, unsigned long count)
{
    WithKernel<LPFR8G8B8A8, LPFB8G8R8A8>(kSwapRedBlue, dst, src, count);
}

template <>
void ConvertPixels<LPFB8G8R8A8, LPFR8G8B8A8>(uint8_t* dst, const uint8_t* src, unsigned long count)
{
    WithKernel<LPFB8G8R8A8, LPFR8G8B8A8>(kSwapRedBlue, dst, src, count);
}

bool LConvertPixelFormatRGBtoRGBA(LImageBuffer& dst, const LImageBuffer& src)
{
    return LConvertPackedRows<LPFB8G8R8A8, LPFB8G8R8>(dst, src, RGBtoRGBARow);
}
