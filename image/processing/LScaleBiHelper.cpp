/*
 * Supplies the arithmetic under the bilinear scalers: a table of 255 div n built at compile time,
 * a weighted blend of two rows and an average of two rows. The blend runs in stages that share one
 * index: AVX2 takes 32-byte blocks, SSE2 continues with 16-byte blocks and the scalar loop
 * finishes the row. Because one row can pass through all three stages, they must agree on every
 * byte.
 */
#include "LScaleBiHelper.h"

#include "LPixelConvertSIMD.h"

#include <array>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

// Starting at 1 avoids dividing by zero and leaves entry 0 as the zero that the initialiser gave
// it. Entry 4 is 63, so three positions between two anchors get the weights 63, 126 and 189.
constexpr std::array<uint8_t, 256> MakeDivTable()
{
    std::array<uint8_t, 256> table{};
    for (int n = 1; n < 256; ++n)
        table[n] = uint8_t(255 / n);
    return table;
}

constexpr std::array<uint8_t, 256> kDivTable = MakeDivTable();

} // namespace

// The constinit keyword makes the build fail if the table ever needed run-time initialisation, so
// code running during static start-up finds it filled.
constinit const uint8_t arScaleBiHelperDivTable[256] = {
#define ROW(i) kDivTable[i], kDivTable[i + 1], kDivTable[i + 2], kDivTable[i + 3], kDivTable[i + 4], \
               kDivTable[i + 5], kDivTable[i + 6], kDivTable[i + 7]
    ROW(0),   ROW(8),   ROW(16),  ROW(24),  ROW(32),  ROW(40),  ROW(48),  ROW(56),
    ROW(64),  ROW(72),  ROW(80),  ROW(88),  ROW(96),  ROW(104), ROW(112), ROW(120),
    ROW(128), ROW(136), ROW(144), ROW(152), ROW(160), ROW(168), ROW(176), ROW(184),
    ROW(192), ROW(200), ROW(208), ROW(216), ROW(224), ROW(232), ROW(240), ROW(248),
#undef ROW
};

const uint8_t* LScaleBiHelperGetDivTable()
{
    return arScaleBiHelperDivTable;
}

void LScaleBiBlendBytesScalar(uint8_t* out, const uint8_t* a, const uint8_t* b, uint32_t w, size_t count)
{
    // a * (256 - w) + b * w is the same sum without a signed term.
    const uint32_t keep = 256 - w;
    // With a = 10, b = 20 and w = 127 the sum is 1290 + 2540 = 3830, which shifts down to 14.
    // Weights run from 0 to 256, since a larger one would make keep wrap around.
    for (size_t i = 0; i < count; ++i)
        out[i] = uint8_t((a[i] * keep + b[i] * w) >> 8);
}

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
namespace {

// 32 bytes a step; the same sums as the SSE2 and scalar paths.
__attribute__((target("avx2"))) size_t BlendBytesAVX2(uint8_t* out, const uint8_t* a, const uint8_t* b, uint32_t w,
                                                      size_t count)
{
    const __m256i zero = _mm256_setzero_si256();
    // The signed casts only carry bits: the low half of a product is the same for signed and
    // unsigned factors, and the logical shift below brings in zeros.
    const __m256i vw = _mm256_set1_epi16(int16_t(w));
    const __m256i vkeep = _mm256_set1_epi16(int16_t(256 - w));
    size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        const __m256i lo = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(va, zero), vkeep),
                                                              _mm256_mullo_epi16(_mm256_unpacklo_epi8(vb, zero), vw)),
                                             8);
        const __m256i hi = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(va, zero), vkeep),
                                                              _mm256_mullo_epi16(_mm256_unpackhi_epi8(vb, zero), vw)),
                                             8);
        // Unpacking and packing both work per 128-bit half, so the order holds.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(lo, hi));
    }
    // The number of bytes written, a multiple of 32, which is where the caller must resume.
    return i;
}

} // namespace
#endif

// The output may be exactly a or b, because each block is loaded before it is stored.
void LScaleBiBlendBytes(uint8_t* out, const uint8_t* a, const uint8_t* b, uint32_t w, size_t count)
{
    size_t i = 0;
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
    // The kernel is compiled for AVX2 whatever the rest of the build targets, so calling it
    // without this check could hit an illegal instruction.
    if (LPixelConvertSIMD::UseAVX2())
        i = BlendBytesAVX2(out, a, b, w, count);
#endif
#if defined(__SSE2__)
    if (LPixelConvertSIMD::UseSSE2()) {
        // The sum stays below 65536, so unsigned 16-bit lanes hold it.
        const __m128i zero = _mm_setzero_si128();
        const __m128i vw = _mm_set1_epi16(int16_t(w));
        const __m128i vkeep = _mm_set1_epi16(int16_t(256 - w));
        // For 60 bytes at the AVX2 level, 32 are already done, this loop does 16 and the scalar
        // call gets the last 12.
        for (; i + 16 <= count; i += 16) {
            const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
            const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
            const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(va, zero), vkeep),
                                                            _mm_mullo_epi16(_mm_unpacklo_epi8(vb, zero), vw)),
                                              8);
            const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(va, zero), vkeep),
                                                            _mm_mullo_epi16(_mm_unpackhi_epi8(vb, zero), vw)),
                                              8);
            // After the shift each lane is at most 255, so the saturating pack clips nothing.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
        }
    }
#endif
    LScaleBiBlendBytesScalar(out + i, a + i, b + i, w, count - i);
}

void LScaleBiAverageBytes(uint8_t* out, const uint8_t* a, const uint8_t* b, size_t count)
{
    size_t i = 0;
#if defined(__SSE2__)
    if (LPixelConvertSIMD::UseSSE2()) {
        // floor((a + b) / 2) = (a & b) + ((a ^ b) >> 1), byte by byte.
        const __m128i low7 = _mm_set1_epi8(0x7F);
        for (; i + 16 <= count; i += 16) {
            const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
            const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
            // SSE2 has no byte shift, so the 16-bit shift drags a bit of each upper byte into the
            // byte below, and the mask removes it. For 7 and 4 this gives 4 + 1 = 5, while the
            // built-in _mm_avg_epu8 would round up to 6.
            const __m128i half = _mm_and_si128(_mm_srli_epi16(_mm_xor_si128(va, vb), 1), low7);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_add_epi8(_mm_and_si128(va, vb), half));
        }
    }
#endif
    for (; i < count; ++i)
        out[i] = uint8_t((a[i] + b[i]) >> 1);
}
