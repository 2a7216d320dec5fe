/*
 * Decodes interleaved YUYV 4:2:2 and planar 4:2:0 images into packed RGB with integer arithmetic.
 * The public functions check that both buffers fit and then walk the image rows; planar rows go in
 * pairs, because two luma rows share one chroma row. For each row or pair an SSE2 kernel takes
 * whole blocks of 16 pixels, and the scalar code finishes from the column the kernel returns, so
 * both must yield the same bytes. The templates use 10-bit sums, clamped in scalar code through a
 * table that InitCropTable must have filled; planar into B8G8R8A8 uses 5-bit sums and no table.
 */
#include "LConvertYUVToRGB.h"

#include "LCropTable.h"
#include "LPixelConvertSIMD.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int kChromaZero = 128;
// Ten fraction bits: the coefficients are scaled by 1024, so the full-range luma factor 1024
// stands for 1.0.
constexpr int kShift10 = 10;
// Half of the divisor, added before the right shift so that the result rounds to the nearest
// integer instead of down.
constexpr int kRound10 = 1 << (kShift10 - 1);
// Five fraction bits keep the sums small enough for 16-bit lanes, at the price of coarser factors:
// 37 / 32 is 1.156 where 1192 / 1024 is 1.164.
constexpr int kShift5 = 5;
constexpr int kRound5 = 1 << (kShift5 - 1);
// Pixels per SIMD step. It is even, so the column where a kernel stops also starts a chroma pair,
// which the two-column scalar loops rely on.
constexpr int kVectorPixels = 16;

// One decoded pixel into P: narrowed by the packed rules, opaque, and the X
// bit of B5G5R5X1 kept.
template <class P>
inline void WriteDecoded(uint8_t* p, int blue, int green, int red)
{
    using D = LPackedPixel<P>;
    // The fields go in as red, green, blue, alpha while the arguments arrive blue first. The
    // narrowing starts from 8 bits, so callers must clamp before they call.
    D::Write(p, {LConvertChannel<8, D::kRedBits>(uint32_t(red)), LConvertChannel<8, D::kGreenBits>(uint32_t(green)),
                 LConvertChannel<8, D::kBlueBits>(uint32_t(blue)), LConvertAlpha<0, D::kAlphaBits>(0)});
}

// ---- 10-bit decoding, clamped through the clamp table ----

// The chroma part of each channel's sum, rounding included; computed once
// per chroma sample and added to each pixel's luma term.
struct Chroma10 {
    int blue, green, red;
};

// With u and v both 128 the three terms are just the rounding 512, so the pixel comes out grey. In
// studio range v = 255 gives a red term of 1634 * 127 + 512 = 208030.
template <class Base>
inline Chroma10 ChromaTerms10(int u, int v)
{
    const int cu = u - kChromaZero;
    const int cv = v - kChromaZero;
    return {Base::kBlueU10 * cu + kRound10, -Base::kGreenU10 * cu - Base::kGreenV10 * cv + kRound10,
            Base::kRedV10 * cv + kRound10};
}

// `crop` points at the centre of the clamp table, so negative indexes are valid. The extremes are
// studio-range blue: y = 0, u = 0 reads index -277 and y = 255, u = 255 reads 534, both inside the
// table's -1024 to 1279. Larger coefficients must be checked against those bounds.
template <class P, class Base>
inline void Decode10(uint8_t* p, const uint8_t* crop, int y, const Chroma10& c)
{
    const int luma = Base::kLuma10 * (y - Base::kLumaOffset);
    WriteDecoded<P>(p, crop[(luma + c.blue) >> kShift10], crop[(luma + c.green) >> kShift10],
                    crop[(luma + c.red) >> kShift10]);
}

// YUYV groups from pixel x (even) to the end of the row; an odd width's last
// pixel comes from the first luma byte of its group.
template <class P>
void YUYVRowScalar(uint8_t* dst, const uint8_t* src, int x, int width, const uint8_t* crop)
{
    for (; x < width; x += 2) {
        // Two pixels take four bytes (Y0 U Y1 V), so an even x starts its group at byte 2 * x; an
        // odd x would start in mid-group and swap U and V. Byte 3 is read even for a lone last
        // pixel.
        const uint8_t* group = src + 2 * x;
        const Chroma10 c = ChromaTerms10<LConvertYUVBaseCCIR>(group[1], group[3]);
        Decode10<P, LConvertYUVBaseCCIR>(dst + x * P::kBytesPerPixel, crop, group[0], c);
        if (x + 1 < width)
            Decode10<P, LConvertYUVBaseCCIR>(dst + (x + 1) * P::kBytesPerPixel, crop, group[2], c);
    }
}

// A row pair of 4:2:0 (d1 null for a last odd row) from pixel x (even) on,
// two columns at a time; an odd width's last column alone.
template <class P, class Base>
void YUV420PRowsScalar(uint8_t* d0, uint8_t* d1, const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
                       const uint8_t* v, int x, int width, const uint8_t* crop)
{
    // Width 5 runs x = 0, 2, 4 with chroma samples 0, 1, 2; at x = 4 `pair` is false and the
    // missing neighbour is neither read nor written.
    for (; x < width; x += 2) {
        const Chroma10 c = ChromaTerms10<Base>(u[x / 2], v[x / 2]);
        const bool pair = x + 1 < width;
        Decode10<P, Base>(d0 + x * P::kBytesPerPixel, crop, y0[x], c);
        if (pair)
            Decode10<P, Base>(d0 + (x + 1) * P::kBytesPerPixel, crop, y0[x + 1], c);
        if (d1) {
            Decode10<P, Base>(d1 + x * P::kBytesPerPixel, crop, y1[x], c);
            if (pair)
                Decode10<P, Base>(d1 + (x + 1) * P::kBytesPerPixel, crop, y1[x + 1], c);
        }
    }
}

// ---- 5-bit decoding into B8G8R8A8, clamped by comparison ----

struct Chroma5 {
    int blue, green, red;
};

template <class Base>
inline Chroma5 ChromaTerms5(int u, int v)
{
    const int cu = u - kChromaZero;
    const int cv = v - kChromaZero;
    return {Base::kBlueU5 * cu + kRound5, -Base::kGreenU5 * cu - Base::kGreenV5 * cv + kRound5,
            Base::kRedV5 * cv + kRound5};
}

inline uint8_t Clamp8(int value)
{
    return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// Stores the bytes in B, G, R, A order. In studio range y = 235 with neutral chroma gives (37 *
// 219 + 16) >> 5 = 253; in full range y = 255 gives (32 * 255 + 16) >> 5 = 255.
template <class Base>
inline void Decode5(uint8_t* p, int y, const Chroma5& c)
{
    const int luma = Base::kLuma5 * (y - Base::kLumaOffset);
    p[0] = Clamp8((luma + c.blue) >> kShift5);
    p[1] = Clamp8((luma + c.green) >> kShift5);
    p[2] = Clamp8((luma + c.red) >> kShift5);
    p[3] = 255;
}

template <class Base>
void YUV420PToB8G8R8A8RowsScalar(uint8_t* d0, uint8_t* d1, const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
                                 const uint8_t* v, int x, int width)
{
    for (; x < width; ++x) {
        const Chroma5 c = ChromaTerms5<Base>(u[x / 2], v[x / 2]);
        Decode5<Base>(d0 + 4 * x, y0[x], c);
        if (d1)
            Decode5<Base>(d1 + 4 * x, y1[x], c);
    }
}

#if defined(__SSE2__)

// ---- SSE2 kernels: 16 pixels per step, the same bytes as the scalar code ----

inline __m128i Pair16(int low, int high)
{
    // The uint16_t casts cut off the sign bits of a negative `low`, which would otherwise
    // overwrite the high half. `low` lands in the even 16-bit lanes and `high` in the odd ones.
    return _mm_set1_epi32(int32_t(uint32_t(uint16_t(low)) | uint32_t(uint16_t(high)) << 16));
}

// Reads 8 bytes, the chroma samples of 16 pixels; a 16-byte load could run past the end of a
// chroma row.
inline __m128i Load8(const uint8_t* p)
{
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

inline __m128i Load16(const uint8_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline void Store16(uint8_t* p, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// 16 decoded pixels as one byte vector per channel.
struct Decoded16 {
    __m128i blue, green, red;
};

// Writes 16 decoded pixels in P's layout.
template <class P>
inline void StoreDecoded(uint8_t* dst, const Decoded16& d)
{
    const __m128i zero = _mm_setzero_si128();
    // Interleaving bytes into BG and RA pairs, and then those pairs as 16-bit units, gives B, G,
    // R, A per pixel; the four stores follow pixel order and cover 64 bytes.
    if constexpr (std::is_same_v<P, LPFB8G8R8A8>) {
        const __m128i alpha = _mm_set1_epi8(-1);
        const __m128i bgLow = _mm_unpacklo_epi8(d.blue, d.green);
        const __m128i bgHigh = _mm_unpackhi_epi8(d.blue, d.green);
        const __m128i raLow = _mm_unpacklo_epi8(d.red, alpha);
        const __m128i raHigh = _mm_unpackhi_epi8(d.red, alpha);
        Store16(dst, _mm_unpacklo_epi16(bgLow, raLow));
        Store16(dst + 16, _mm_unpackhi_epi16(bgLow, raLow));
        Store16(dst + 32, _mm_unpacklo_epi16(bgHigh, raHigh));
        Store16(dst + 48, _mm_unpackhi_epi16(bgHigh, raHigh));
    } else if constexpr (P::kBytesPerPixel == 2) {
        for (int half = 0; half < 2; ++half) {
            const __m128i b = half ? _mm_unpackhi_epi8(d.blue, zero) : _mm_unpacklo_epi8(d.blue, zero);
            const __m128i g = half ? _mm_unpackhi_epi8(d.green, zero) : _mm_unpacklo_epi8(d.green, zero);
            const __m128i r = half ? _mm_unpackhi_epi8(d.red, zero) : _mm_unpacklo_epi8(d.red, zero);
            __m128i w;
            if constexpr (std::is_same_v<P, LPFB5G6R5>) {
                // Masking before the shift drops low bits that would spill into the neighbouring
                // field. Red lands in bits 11 to 15 and green in 5 to 10: blue 255, green 128, red
                // 0 gives 0x041F.
                w = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(r, _mm_set1_epi16(0xF8)), 8),
                                 _mm_slli_epi16(_mm_and_si128(g, _mm_set1_epi16(0xFC)), 3));
            } else {
                w = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(r, _mm_set1_epi16(0xF8)), 7),
                                 _mm_slli_epi16(_mm_and_si128(g, _mm_set1_epi16(0xF8)), 2));
            }
            w = _mm_or_si128(w, _mm_srli_epi16(b, 3));
            uint8_t* out = dst + 16 * half;
            if constexpr (std::is_same_v<P, LPFB5G5R5A1>)
                w = _mm_or_si128(w, _mm_set1_epi16(int16_t(0x8000)));
            // The destination's own top bits are read back before the store, so the result depends
            // on what the buffer held.
            if constexpr (std::is_same_v<P, LPFB5G5R5X1>)
                w = _mm_or_si128(w, _mm_and_si128(Load16(out), _mm_set1_epi16(int16_t(0x8000))));
            Store16(out, w);
        }
    } else {
        alignas(16) uint8_t blue[kVectorPixels], green[kVectorPixels], red[kVectorPixels];
        _mm_store_si128(reinterpret_cast<__m128i*>(blue), d.blue);
        _mm_store_si128(reinterpret_cast<__m128i*>(green), d.green);
        _mm_store_si128(reinterpret_cast<__m128i*>(red), d.red);
        for (int i = 0; i < kVectorPixels; ++i)
            WriteDecoded<P>(dst + i * P::kBytesPerPixel, blue[i], green[i], red[i]);
    }
}

// The 10-bit sums as multiply-add pairs: lanes hold (luma, chroma) pairs of
// 16-bit values, one pair per pixel, and each madd yields a pixel's sum.
struct Kernel10 {
    __m128i blue, greenU, greenV, red, round;

    template <class Base>
    static Kernel10 Make()
    {
        // Green has three products and a madd adds only two, so it is split in two. The luma
        // factor is 0 in the second part, or luma would count twice; the green factors are negated
        // here so that Decode4 only adds.
        return {Pair16(Base::kLuma10, Base::kBlueU10), Pair16(Base::kLuma10, -Base::kGreenU10),
                Pair16(0, -Base::kGreenV10), Pair16(Base::kLuma10, Base::kRedV10), _mm_set1_epi32(kRound10)};
    }
};

// Four pixels: yu holds (Y', U') pairs and yv (Y', V') pairs.
inline void Decode4(const Kernel10& k, __m128i yu, __m128i yv, __m128i& b, __m128i& g, __m128i& r)
{
    // For Y' = 219 and U' = 0 the studio-range blue lane is 219 * 1192 + 512 = 261560, and the
    // shift by 10 gives 255. The shift is arithmetic, so negative sums stay negative and Narrow
    // can clamp them to 0.
    b = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(yu, k.blue), k.round), kShift10);
    g = _mm_srai_epi32(
        _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(yu, k.greenU), _mm_madd_epi16(yv, k.greenV)), k.round), kShift10);
    r = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(yv, k.red), k.round), kShift10);
}

// Saturating narrowing to bytes: the clamp table's result for every sum the
// decoders can produce.
inline __m128i Narrow(const __m128i (&v)[4])
{
    // Packing in the order 0 to 3 keeps the pixels in order. The sums fit 16 bits, so the first
    // step changes no value; the second turns -5 into 0 and 300 into 255.
    return _mm_packus_epi16(_mm_packs_epi32(v[0], v[1]), _mm_packs_epi32(v[2], v[3]));
}

// Returns the first column it did not write, a multiple of 16: 32 for width 35, and 0 for widths
// below 16.
template <class P>
int YUYVRowSSE2(uint8_t* dst, const uint8_t* src, int width)
{
    const Kernel10 k = Kernel10::Make<LConvertYUVBaseCCIR>();
    const __m128i zero = _mm_setzero_si128();
    // Luma sits in the even lanes and chroma in the odd ones, so one subtraction removes both
    // offsets.
    const __m128i offsets = Pair16(LConvertYUVBaseCCIR::kLumaOffset, kChromaZero);
    int x = 0;
    for (; x + kVectorPixels <= width; x += kVectorPixels) {
        __m128i b[4], g[4], r[4];
        for (int quarter = 0; quarter < 4; ++quarter) {
            // Quarters 0 and 1 share the first 16 source bytes, 2 and 3 the next 16; each quarter
            // decodes 8 bytes, which are four pixels.
            const __m128i bytes = Load16(src + 2 * x + 16 * (quarter / 2));
            const __m128i words =
                _mm_sub_epi16(quarter % 2 ? _mm_unpackhi_epi8(bytes, zero) : _mm_unpacklo_epi8(bytes, zero), offsets);
            // (Y0 U Y1 V) groups become (Y0 U Y1 U) and (Y0 V Y1 V).
            const __m128i yu =
                _mm_shufflehi_epi16(_mm_shufflelo_epi16(words, _MM_SHUFFLE(1, 2, 1, 0)), _MM_SHUFFLE(1, 2, 1, 0));
            const __m128i yv =
                _mm_shufflehi_epi16(_mm_shufflelo_epi16(words, _MM_SHUFFLE(3, 2, 3, 0)), _MM_SHUFFLE(3, 2, 3, 0));
            Decode4(k, yu, yv, b[quarter], g[quarter], r[quarter]);
        }
        StoreDecoded<P>(dst + x * P::kBytesPerPixel, {Narrow(b), Narrow(g), Narrow(r)});
    }
    return x;
}

// Chroma of 16 pixels: 8 samples widened and repeated for both pixels.
inline void ChromaPairs(const uint8_t* plane, int x, __m128i& low, __m128i& high)
{
    // The division is exact because x is a multiple of 16. After the repeat `low` holds samples 0
    // 0 1 1 2 2 3 3 and `high` holds 4 4 5 5 6 6 7 7.
    const __m128i c = _mm_sub_epi16(_mm_unpacklo_epi8(Load8(plane + x / 2), _mm_setzero_si128()),
                                    _mm_set1_epi16(kChromaZero));
    low = _mm_unpacklo_epi16(c, c);
    high = _mm_unpackhi_epi16(c, c);
}

template <class P, class Base>
int YUV420PRowsSSE2(uint8_t* d0, uint8_t* d1, const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
                    const uint8_t* v, int width)
{
    const Kernel10 k = Kernel10::Make<Base>();
    const __m128i zero = _mm_setzero_si128();
    const __m128i lumaOffset = _mm_set1_epi16(Base::kLumaOffset);
    int x = 0;
    for (; x + kVectorPixels <= width; x += kVectorPixels) {
        __m128i uPairs[2], vPairs[2];
        ChromaPairs(u, x, uPairs[0], uPairs[1]);
        ChromaPairs(v, x, vPairs[0], vPairs[1]);
        for (int row = 0; row < 2; ++row) {
            uint8_t* out = row ? d1 : d0;
            // A lone last row has null d1 and y1; leaving here keeps y1 from being loaded.
            if (!out)
                break;
            const __m128i bytes = Load16((row ? y1 : y0) + x);
            __m128i b[4], g[4], r[4];
            for (int half = 0; half < 2; ++half) {
                const __m128i luma = _mm_sub_epi16(
                    half ? _mm_unpackhi_epi8(bytes, zero) : _mm_unpacklo_epi8(bytes, zero), lumaOffset);
                // Interleaving luma with the repeated chroma builds the (Y', U') and (Y', V')
                // pairs of four pixels. The result indexes 2 * half and 2 * half + 1 keep the
                // pixels in order for Narrow.
                Decode4(k, _mm_unpacklo_epi16(luma, uPairs[half]), _mm_unpacklo_epi16(luma, vPairs[half]),
                        b[2 * half], g[2 * half], r[2 * half]);
                Decode4(k, _mm_unpackhi_epi16(luma, uPairs[half]), _mm_unpackhi_epi16(luma, vPairs[half]),
                        b[2 * half + 1], g[2 * half + 1], r[2 * half + 1]);
            }
            StoreDecoded<P>(out + x * P::kBytesPerPixel, {Narrow(b), Narrow(g), Narrow(r)});
        }
    }
    return x;
}

// 5-bit decoding in 16-bit lanes; no sum leaves the signed 16-bit range.
template <class Base>
int YUV420PToB8G8R8A8RowsSSE2(uint8_t* d0, uint8_t* d1, const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
                              const uint8_t* v, int width)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i lumaOffset = _mm_set1_epi16(Base::kLumaOffset);
    const __m128i lumaScale = _mm_set1_epi16(Base::kLuma5);
    const __m128i round = _mm_set1_epi16(kRound5);
    int x = 0;
    for (; x + kVectorPixels <= width; x += kVectorPixels) {
        __m128i uLow, uHigh, vLow, vHigh;
        ChromaPairs(u, x, uLow, uHigh);
        ChromaPairs(v, x, vLow, vHigh);
        __m128i blue[2], green[2], red[2];
        for (int half = 0; half < 2; ++half) {
            const __m128i cu = half ? uHigh : uLow;
            const __m128i cv = half ? vHigh : vLow;
            // The low 16 bits of a product are the whole product here. The largest sum is
            // studio-range blue, 239 * 37 + 127 * 65 + 16 = 17114, and the smallest is -16 * 37 -
            // 128 * 65 + 16 = -8896.
            blue[half] = _mm_add_epi16(_mm_mullo_epi16(cu, _mm_set1_epi16(Base::kBlueU5)), round);
            green[half] = _mm_sub_epi16(round, _mm_add_epi16(_mm_mullo_epi16(cu, _mm_set1_epi16(Base::kGreenU5)),
                                                             _mm_mullo_epi16(cv, _mm_set1_epi16(Base::kGreenV5))));
            red[half] = _mm_add_epi16(_mm_mullo_epi16(cv, _mm_set1_epi16(Base::kRedV5)), round);
        }
        for (int row = 0; row < 2; ++row) {
            uint8_t* out = row ? d1 : d0;
            if (!out)
                break;
            const __m128i bytes = Load16((row ? y1 : y0) + x);
            const __m128i lumaLow =
                _mm_mullo_epi16(_mm_sub_epi16(_mm_unpacklo_epi8(bytes, zero), lumaOffset), lumaScale);
            const __m128i lumaHigh =
                _mm_mullo_epi16(_mm_sub_epi16(_mm_unpackhi_epi8(bytes, zero), lumaOffset), lumaScale);
            // Adds one channel's chroma terms to the luma of 16 pixels; the unsigned saturation of
            // the pack then does the work of Clamp8.
            auto channel = [&](const __m128i (&chroma)[2]) {
                return _mm_packus_epi16(_mm_srai_epi16(_mm_add_epi16(lumaLow, chroma[0]), kShift5),
                                        _mm_srai_epi16(_mm_add_epi16(lumaHigh, chroma[1]), kShift5));
            };
            StoreDecoded<LPFB8G8R8A8>(out + 4 * x, {channel(blue), channel(green), channel(red)});
        }
    }
    return x;
}

#endif // __SSE2__

// ---- Rows in image order ----

template <class P>
void YUYVRow(uint8_t* dst, const uint8_t* src, int width, const uint8_t* crop)
{
    // Without SSE2 x stays 0 and the scalar code does the whole row. Otherwise it starts at the
    // column the kernel returned, which may equal `width` and leave it nothing to do.
    int x = 0;
#if defined(__SSE2__)
    if (LPixelConvertSIMD::UseSSE2())
        x = YUYVRowSSE2<P>(dst, src, width);
#endif
    YUYVRowScalar<P>(dst, src, x, width, crop);
}

template <class P, class Base>
void YUV420PRows(uint8_t* d0, uint8_t* d1, const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v,
                 int width, const uint8_t* crop)
{
    int x = 0;
#if defined(__SSE2__)
    if (LPixelConvertSIMD::UseSSE2())
        x = YUV420PRowsSSE2<P, Base>(d0, d1, y0, y1, u, v, width);
#endif
    YUV420PRowsScalar<P, Base>(d0, d1, y0, y1, u, v, x, width, crop);
}

// The unnamed last parameter gives this the same signature as YUV420PRows, so WalkYUV420P can call
// either.
template <class Base>
void YUV420PToB8G8R8A8Rows(uint8_t* d0, uint8_t* d1, const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
                           const uint8_t* v, int width, const uint8_t* /*crop*/)
{
    int x = 0;
#if defined(__SSE2__)
    if (LPixelConvertSIMD::UseSSE2())
        x = YUV420PToB8G8R8A8RowsSSE2<Base>(d0, d1, y0, y1, u, v, width);
#endif
    YUV420PToB8G8R8A8RowsScalar<Base>(d0, d1, y0, y1, u, v, x, width);
}

// Walks a planar 4:2:0 source two rows at a time (image rows 2k and 2k + 1
// share chroma row k; a last odd row goes alone) and hands each pair to
// `rows`.
template <class P, class Base, class Rows>
bool WalkYUV420P(LImageBuffer& dst, const LImageBuffer& src, const uint8_t* crop, Rows rows)
{
    if (!LPixelBuffersMatch(dst, P::kCode, src, Base::kCode))
        return false;
    const LPixelRowWalk to = LImageRows(dst);
    const LPixelRowWalkConst luma = LImageRows(src);
    const LPixelRowWalkConst u = LChromaRows(src, 1);
    const LPixelRowWalkConst v = LChromaRows(src, 2);
    const int32_t width = src.GetWidth();
    const int32_t height = src.GetHeight();
    // Height 5 gives the pairs 0-1 and 2-3 and then row 4 alone, with chroma rows 0, 1 and 2.
    for (int32_t row = 0; row < height; row += 2) {
        const bool pair = row + 1 < height;
        rows(to.Row(row), pair ? to.Row(row + 1) : nullptr, luma.Row(row), pair ? luma.Row(row + 1) : nullptr,
             u.Row(row / 2), v.Row(row / 2), width, crop);
    }
    return true;
}

} // namespace

template <class P>
bool LConvertYUYV422To(LImageBuffer& dst, const LImageBuffer& src)
{
    if (!LPixelBuffersMatch(dst, P::kCode, src, kPixelFormatYUYV422))
        return false;
    // Must come before the row loop: the scalar code reads the table for the tail of a row, or for
    // the whole row without SSE2.
    InitCropTable();
    const uint8_t* crop = LCropTableCentre();
    const LPixelRowWalk to = LImageRows(dst);
    const LPixelRowWalkConst from = LImageRows(src);
    for (int32_t row = 0; row < src.GetHeight(); ++row)
        YUYVRow<P>(to.Row(row), from.Row(row), src.GetWidth(), crop);
    return true;
}

template <class P, class Base>
bool LConvertYUV420PTo(LImageBuffer& dst, const LImageBuffer& src)
{
    InitCropTable();
    return WalkYUV420P<P, Base>(dst, src, LCropTableCentre(), YUV420PRows<P, Base>);
}

bool LConvertYUV420PToB8G8R8A8CCIR(LImageBuffer& dst, const LImageBuffer& src)
{
    // The table argument is null because the 5-bit rows ignore it and clamp by comparison or
    // saturation.
    return WalkYUV420P<LPFB8G8R8A8, LConvertYUVBaseCCIR>(dst, src, nullptr,
                                                          YUV420PToB8G8R8A8Rows<LConvertYUVBaseCCIR>);
}

bool LConvertYUVJ420PToB8G8R8A8(LImageBuffer& dst, const LImageBuffer& src)
{
    return WalkYUV420P<LPFB8G8R8A8, LConvertYUVBase>(dst, src, nullptr, YUV420PToB8G8R8A8Rows<LConvertYUVBase>);
}

// The template bodies live in this source file, so other files can link only against the
// combinations instantiated here. A new layout or range needs a line here and an extern
// declaration in the header.
template bool LConvertYUYV422To<LPFB8G8R8A8>(LImageBuffer&, const LImageBuffer&);
template bool LConvertYUYV422To<LPFB8G8R8>(LImageBuffer&, const LImageBuffer&);
template bool LConvertYUYV422To<LPFB5G6R5>(LImageBuffer&, const LImageBuffer&);
template bool LConvertYUYV422To<LPFB5G5R5A1>(LImageBuffer&, const LImageBuffer&);
template bool LConvertYUYV422To<LPFB5G5R5X1>(LImageBuffer&, const LImageBuffer&);
template bool LConvertYUV420PTo<LPFB8G8R8, LConvertYUVBaseCCIR>(LImageBuffer&, const LImageBuffer&);
template bool LConvertYUV420PTo<LPFB5G6R5, LConvertYUVBaseCCIR>(LImageBuffer&, const LImageBuffer&);
template bool LConvertYUV420PTo<LPFB5G5R5A1, LConvertYUVBaseCCIR>(LImageBuffer&, const LImageBuffer&);
template bool LConvertYUV420PTo<LPFB5G5R5X1, LConvertYUVBaseCCIR>(LImageBuffer&, const LImageBuffer&);
template bool LConvertYUV420PTo<LPFB8G8R8, LConvertYUVBase>(LImageBuffer&, const LImageBuffer&);
template bool LConvertYUV420PTo<LPFB5G6R5, LConvertYUVBase>(LImageBuffer&, const LImageBuffer&);
template bool LConvertYUV420PTo<LPFB5G5R5A1, LConvertYUVBase>(LImageBuffer&, const LImageBuffer&);
template bool LConvertYUV420PTo<LPFB5G5R5X1, LConvertYUVBase>(LImageBuffer&, const LImageBuffer&);
