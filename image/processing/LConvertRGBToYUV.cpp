/*
 * Encodes B8G8R8A8 images as planar 4:2:0 or packed YUYV, rearranges samples between those two
 * layouts, and remaps planar data between studio and full range. Each converter checks both
 * buffers before it writes. The 4:2:0 encoder takes rows in pairs: EncodeRowPair lets the vector
 * loop do whole groups of 16 pixels, then passes the column where it stopped to the scalar code,
 * and a last odd row has its own path. Range conversion splits every plane row in the same way.
 * Vector and scalar code must agree bit for bit, because both can write parts of one row.
 */
#include "LConvertRGBToYUV.h"

#include "LCropTable.h"
#include "LPixelConvertSIMD.h"
#include "LPixelRows.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The coefficients are scaled by 1024, so a shift of 10 removes the scale. Each doubling of the
// summed pixels adds one, which makes a single shift do both the scaling and the averaging.
constexpr int kShiftOne = 10;  // chroma of one pixel
constexpr int kShiftTwo = 11;  // of two pixels
constexpr int kShiftFour = 12; // of a 2 x 2 block
constexpr int kVectorPixels = 16;

// Range conversion of single bytes: (scale x + offset) >> 10, then either
// the clamp table (studio to full) or a floor (full to studio chroma).
struct RangeMap {
    int scale;
    int offset;
    // Only the scalar loop reads this. The vector loop saturates and applies the floor for every
    // map, which is why the maps that use the table carry a floor of 0.
    bool crop;
    uint8_t floor;
};

constexpr int kRangeShift = 10;
// Needs no clamp: 0 gives 16896 >> 10 = 16 and 255 gives 241041 >> 10 = 235.
constexpr RangeMap kFullToStudioLuma = {879, 16896, false, 0};
// Input 0 gives 16000 >> 10 = 15, one below the studio minimum, and the floor lifts it to 16.
// Input 128 stays 128 and 255 gives 240.
constexpr RangeMap kFullToStudioChroma = {903, 16000, false, 16};
// Maps 16 to 0 and 235 to 255. Bytes outside that range overshoot, with 0 giving -19 and 255
// giving 278, so the result has to be clamped.
constexpr RangeMap kStudioToFullLuma = {1192, -18560, true, 0};
constexpr RangeMap kStudioToFullChroma = {1161, -17024, true, 0};

// ---- B8G8R8A8 to 4:2:0 ----

template <class Base>
struct Encoder {
    // Here x must be even, since the block's chroma goes to sample x / 2. Both rows need the
    // pixels x and x + 1.
    static void Block4(uint8_t* y0, uint8_t* y1, uint8_t* u, uint8_t* v, const uint8_t* p0, const uint8_t* p1,
                       int x)
    {
        const uint8_t* q[4] = {p0 + 4 * x, p0 + 4 * x + 4, p1 + 4 * x, p1 + 4 * x + 4};
        y0[x] = uint8_t(Base::Luma(q[0][2], q[0][1], q[0][0]));
        y0[x + 1] = uint8_t(Base::Luma(q[1][2], q[1][1], q[1][0]));
        y1[x] = uint8_t(Base::Luma(q[2][2], q[2][1], q[2][0]));
        y1[x + 1] = uint8_t(Base::Luma(q[3][2], q[3][1], q[3][0]));
        const int r = q[0][2] + q[1][2] + q[2][2] + q[3][2];
        const int g = q[0][1] + q[1][1] + q[2][1] + q[3][1];
        const int b = q[0][0] + q[1][0] + q[2][0] + q[3][0];
        // The cast does not clamp, so the formulas themselves must stay within a byte. Four pure
        // blue pixels have a blue sum of 1020: the studio form gives 128 + 112 = 240, and the
        // full-range form gives (522240 + 2047) >> 12 = 127, plus 128 = 255. Rounding with 2048
        // there would reach 256 and wrap to 0.
        u[x / 2] = uint8_t(Base::ChromaU(r, g, b, kShiftFour));
        v[x / 2] = uint8_t(Base::ChromaV(r, g, b, kShiftFour));
    }

    // Two pixels sharing a sample (a pair side by side, or one above the other).
    static void Block2(uint8_t* ya, uint8_t* yb, int xa, int xb, uint8_t* u, uint8_t* v, int sample, const uint8_t* pa,
                       const uint8_t* pb)
    {
        ya[xa] = uint8_t(Base::Luma(pa[2], pa[1], pa[0]));
        yb[xb] = uint8_t(Base::Luma(pb[2], pb[1], pb[0]));
        u[sample] = uint8_t(Base::ChromaU(pa[2] + pb[2], pa[1] + pb[1], pa[0] + pb[0], kShiftTwo));
        v[sample] = uint8_t(Base::ChromaV(pa[2] + pb[2], pa[1] + pb[1], pa[0] + pb[0], kShiftTwo));
    }

    // A lone corner pixel supplies its chroma sample by itself, so the sum is one pixel and the
    // shift is 10.
    static void Block1(uint8_t* y, int x, uint8_t* u, uint8_t* v, const uint8_t* p)
    {
        y[x] = uint8_t(Base::Luma(p[2], p[1], p[0]));
        u[x / 2] = uint8_t(Base::ChromaU(p[2], p[1], p[0], kShiftOne));
        v[x / 2] = uint8_t(Base::ChromaV(p[2], p[1], p[0], kShiftOne));
    }

    // A row pair from pixel x (even) on; an odd width ends in a block of
    // two pixels one above the other.
    static void RowPairScalar(uint8_t* y0, uint8_t* y1, uint8_t* u, uint8_t* v, const uint8_t* p0, const uint8_t* p1,
                              int x, int width)
    {
        // For a width of 21 after the vector loop stopped at 16, this does the blocks at 16 and
        // 18, and column 20 is left for the two-pixel block, which fills chroma sample 10.
        for (; x + 1 < width; x += 2)
            Block4(y0, y1, u, v, p0, p1, x);
        if (x < width)
            Block2(y0, y1, x, x, u, v, x / 2, p0 + 4 * x, p1 + 4 * x);
    }

    // A last odd row: pixels side by side in pairs, a last one alone.
    static void LastRow(uint8_t* y, uint8_t* u, uint8_t* v, const uint8_t* p, int width)
    {
        int x = 0;
        for (; x + 1 < width; x += 2)
            Block2(y, y, x, x + 1, u, v, x / 2, p + 4 * x, p + 4 * x + 4);
        if (x < width)
            Block1(y, x, u, v, p + 4 * x);
    }
};

#if defined(__SSE2__)

inline __m128i Load16(const uint8_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// One set of four coefficients per widened pixel, in the byte order blue, green, red, alpha.
// Callers pass 0 as the fourth, which drops alpha from the sums.
inline __m128i Quad16(int a, int b, int c, int d)
{
    return _mm_setr_epi16(int16_t(a), int16_t(b), int16_t(c), int16_t(d), int16_t(a), int16_t(b), int16_t(c),
                          int16_t(d));
}

// Adds neighbouring 32-bit lanes of two vectors: (a0+a1, a2+a3, b0+b1, b2+b3).
inline __m128i AddPairs(__m128i a, __m128i b)
{
    // The casts only relabel the bits so that the float shuffle can gather the even lanes and the
    // odd lanes of both inputs; no number is converted.
    const __m128 fa = _mm_castsi128_ps(a);
    const __m128 fb = _mm_castsi128_ps(b);
    return _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(fa, fb, _MM_SHUFFLE(2, 0, 2, 0))),
                         _mm_castps_si128(_mm_shuffle_ps(fa, fb, _MM_SHUFFLE(3, 1, 3, 1))));
}

// The vector form of the encoders. Chroma is written as
// 128 + ((S + 2047) >> 12) for both ranges: the studio range's
// 128 - ((S + 2048) >> 12) equals this with S negated, since
// -((a + 2048) >> 12) == (-a + 2047) >> 12 for every integer a.
template <class Base>
struct VectorCoefficients;

template <>
struct VectorCoefficients<LConvertRGBToYUV420PBase> {
    using B = LConvertRGBToYUV420PBase;
    // The offset of 16 is added before the shift as 16 << 10. It is a whole multiple of 1024, so
    // the result equals adding 16 afterwards, as Luma does.
    static constexpr int kLumaAdd = 512 + (B::kLumaOffset << 10);
    static constexpr int kUB = B::kUB, kUG = -B::kUG, kUR = -B::kUR;
    static constexpr int kVB = -B::kVB, kVG = -B::kVG, kVR = B::kVR;
};

// The full-range formulas already add half minus one and then 128, so their signs carry over as
// they are.
template <>
struct VectorCoefficients<LConvertRGBToYUVJ420PBase> {
    using B = LConvertRGBToYUVJ420PBase;
    static constexpr int kLumaAdd = 512;
    static constexpr int kUB = B::kUB, kUG = -B::kUG, kUR = -B::kUR;
    static constexpr int kVB = -B::kVB, kVG = -B::kVG, kVR = B::kVR;
};

// 16 pixels of two rows: 32 luma bytes and 8 samples of each chroma plane.
template <class Base>
int RowPairSSE2(uint8_t* y0, uint8_t* y1, uint8_t* u, uint8_t* v, const uint8_t* p0, const uint8_t* p1, int width)
{
    using K = VectorCoefficients<Base>;
    const __m128i zero = _mm_setzero_si128();
    // Multiply-add turns each pixel into two 32-bit halves, blue plus green and red plus nothing,
    // which AddPairs later joins into one sum.
    const __m128i lumaK = Quad16(Base::kLumaB, Base::kLumaG, Base::kLumaR, 0);
    const __m128i lumaAdd = _mm_set1_epi32(K::kLumaAdd);
    const __m128i uK = Quad16(K::kUB, K::kUG, K::kUR, 0);
    const __m128i vK = Quad16(K::kVB, K::kVG, K::kVR, 0);
    const __m128i chromaAdd = _mm_set1_epi32((1 << (kShiftFour - 1)) - 1);
    const __m128i chromaZero = _mm_set1_epi32(128);
    int x = 0;
    for (; x + kVectorPixels <= width; x += kVectorPixels) {
        __m128i luma[2][4];
        __m128i uSums[4], vSums[4]; // two blocks per entry, as madd pairs
        for (int q = 0; q < 4; ++q) {
            // Each pass takes four pixels from both rows, so four passes cover the 16 pixels of a
            // step.
            const __m128i a = Load16(p0 + 4 * x + 16 * q);
            const __m128i b = Load16(p1 + 4 * x + 16 * q);
            const __m128i aLow = _mm_unpacklo_epi8(a, zero), aHigh = _mm_unpackhi_epi8(a, zero);
            const __m128i bLow = _mm_unpacklo_epi8(b, zero), bHigh = _mm_unpackhi_epi8(b, zero);
            luma[0][q] = _mm_srai_epi32(
                _mm_add_epi32(AddPairs(_mm_madd_epi16(aLow, lumaK), _mm_madd_epi16(aHigh, lumaK)), lumaAdd), 10);
            luma[1][q] = _mm_srai_epi32(
                _mm_add_epi32(AddPairs(_mm_madd_epi16(bLow, lumaK), _mm_madd_epi16(bHigh, lumaK)), lumaAdd), 10);
            // Column sums of both rows, then the two columns of each block.
            const __m128i columnsLow = _mm_add_epi16(aLow, bLow);   // pixels 0, 1
            const __m128i columnsHigh = _mm_add_epi16(aHigh, bHigh); // pixels 2, 3
            // The low halves hold columns 0 and 2 and the high halves columns 1 and 3, so adding
            // them gives the block sums 0 + 1 and 2 + 3. A channel sum is at most 4 x 255 = 1020,
            // well within 16 bits.
            const __m128i blocks = _mm_add_epi16(_mm_unpacklo_epi64(columnsLow, columnsHigh),
                                                 _mm_unpackhi_epi64(columnsLow, columnsHigh));
            uSums[q] = _mm_madd_epi16(blocks, uK);
            vSums[q] = _mm_madd_epi16(blocks, vK);
        }
        for (int row = 0; row < 2; ++row) {
            // Luma already lies within 0..255, so the two packs only narrow it, and they keep the
            // pixels in order.
            const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(luma[row][0], luma[row][1]),
                                                   _mm_packs_epi32(luma[row][2], luma[row][3]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>((row ? y1 : y0) + x), bytes);
        }
        // Joins the halves of eight block sums, then rounds, shifts and recentres them on 128 to
        // make eight samples.
        auto chroma = [&](const __m128i (&sums)[4], uint8_t* plane) {
            const __m128i first = _mm_add_epi32(
                _mm_srai_epi32(_mm_add_epi32(AddPairs(sums[0], sums[1]), chromaAdd), kShiftFour), chromaZero);
            const __m128i second = _mm_add_epi32(
                _mm_srai_epi32(_mm_add_epi32(AddPairs(sums[2], sums[3]), chromaAdd), kShiftFour), chromaZero);
            const __m128i words = _mm_packs_epi32(first, second);
            // Stores only the low 8 bytes, the samples of 16 pixels. A full 16-byte store could
            // run past the end of the chroma row.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(plane + x / 2), _mm_packus_epi16(words, words));
        };
        chroma(uSums, u);
        chroma(vSums, v);
    }
    // The count is a multiple of 16 and so even, as the scalar blocks that continue from it
    // require.
    return x;
}

// (scale x + offset) >> 10 on 16 bytes, saturated to 0..255, floor applied.
int MapRangeSSE2(uint8_t* dst, const uint8_t* src, int count, const RangeMap& map)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi16(1);
    // Each lane holds the scale in its low word and the offset in its high word. Paired with (x,
    // 1), one multiply-add yields scale * x + offset. Going through uint16_t keeps the sign bits
    // of a negative offset out of the rest of the lane, and both values must fit in a signed
    // 16-bit word.
    const __m128i k = _mm_set1_epi32(int32_t(uint32_t(uint16_t(map.scale)) | uint32_t(uint16_t(map.offset)) << 16));
    const __m128i floor = _mm_set1_epi8(char(map.floor));
    int x = 0;
    for (; x + 16 <= count; x += 16) {
        const __m128i bytes = Load16(src + x);
        __m128i sums[4];
        for (int half = 0; half < 2; ++half) {
            const __m128i words = half ? _mm_unpackhi_epi8(bytes, zero) : _mm_unpacklo_epi8(bytes, zero);
            sums[2 * half] = _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(words, one), k), kRangeShift);
            sums[2 * half + 1] = _mm_srai_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(words, one), k), kRangeShift);
        }
        const __m128i out = _mm_packus_epi16(_mm_packs_epi32(sums[0], sums[1]), _mm_packs_epi32(sums[2], sums[3]));
        // The packs have already clamped to 0..255, which matches the table used by the scalar
        // loop. A floor of 0 changes nothing here.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_max_epu8(out, floor));
    }
    return x;
}

#endif // __SSE2__

template <class Base>
void EncodeRowPair(uint8_t* y0, uint8_t* y1, uint8_t* u, uint8_t* v, const uint8_t* p0, const uint8_t* p1, int width)
{
    // Stays 0 when the vector loop is absent or disabled, so the scalar code then does the whole
    // row pair.
    int x = 0;
#if defined(__SSE2__)
    if (LPixelConvertSIMD::UseSSE2())
        x = RowPairSSE2<Base>(y0, y1, u, v, p0, p1, width);
#endif
    Encoder<Base>::RowPairScalar(y0, y1, u, v, p0, p1, x, width);
}

void MapRangeRow(uint8_t* dst, const uint8_t* src, int count, const RangeMap& map, const uint8_t* crop)
{
    int x = 0;
#if defined(__SSE2__)
    if (LPixelConvertSIMD::UseSSE2())
        x = MapRangeSSE2(dst, src, count, map);
#endif
    for (; x < count; ++x) {
        // The value can be negative, and the shift rounds it down as the vector shift does: studio
        // luma 0 gives -18560 >> 10 = -19.
        const int value = (map.scale * src[x] + map.offset) >> kRangeShift;
        if (map.crop)
            dst[x] = crop[value];
        else
            dst[x] = uint8_t(value < map.floor ? map.floor : value);
    }
}

// Maps every byte of the three planes: luma rows in image order by each
// buffer's flag, chroma rows from the start of their planes.
bool ConvertRange(LImageBuffer& dst, pixelformat_t dstCode, const LImageBuffer& src, pixelformat_t srcCode,
                  const RangeMap& lumaMap, const RangeMap& chromaMap)
{
    if (!LPixelBuffersMatch(dst, dstCode, src, srcCode))
        return false;
    InitCropTable();
    // The pointer is to the middle of the table because lookups use negative indexes too. With the
    // maps above they run from -19 to 278, so the table must reach that far on each side.
    const uint8_t* crop = LCropTableCentre();
    const int32_t width = src.GetWidth();
    const int32_t height = src.GetHeight();
    const LPixelRowWalk to = LImageRows(dst);
    const LPixelRowWalkConst from = LImageRows(src);
    for (int32_t row = 0; row < height; ++row)
        MapRangeRow(to.Row(row), from.Row(row), width, lumaMap, crop);
    // Rounded up so that an odd last column keeps its sample: a width of 5 has 3. The sum is done
    // in 64 bits because adding 1 to the largest int32_t would overflow.
    const int32_t chromaWidth = int32_t((int64_t(width) + 1) / 2);
    const int32_t chromaRows = int32_t((int64_t(height) + 1) / 2);
    for (int plane = 1; plane <= 2; ++plane) {
        const LPixelRowWalk toChroma = LChromaRows(dst, plane);
        const LPixelRowWalkConst fromChroma = LChromaRows(src, plane);
        for (int32_t row = 0; row < chromaRows; ++row)
            MapRangeRow(toChroma.Row(row), fromChroma.Row(row), chromaWidth, chromaMap, crop);
    }
    return true;
}

} // namespace

template <class Base>
bool LConvertB8G8R8A8ToYUV420P(LImageBuffer& dst, const LImageBuffer& src)
{
    if (!LPixelBuffersMatch(dst, Base::kCode, src, kPixelFormatB8G8R8A8))
        return false;
    const int32_t width = src.GetWidth();
    const int32_t height = src.GetHeight();
    const LPixelRowWalk luma = LImageRows(dst);
    const LPixelRowWalk u = LChromaRows(dst, 1);
    const LPixelRowWalk v = LChromaRows(dst, 2);
    const LPixelRowWalkConst from = LImageRows(src);
    int32_t row = 0;
    // A height of 5 makes pairs of rows 0-1 and 2-3, which fill chroma rows 0 and 1. Row 4 is left
    // over and fills chroma row 2.
    for (; row + 1 < height; row += 2)
        EncodeRowPair<Base>(luma.Row(row), luma.Row(row + 1), u.Row(row / 2), v.Row(row / 2), from.Row(row),
                            from.Row(row + 1), width);
    if (row < height)
        Encoder<Base>::LastRow(luma.Row(row), u.Row(row / 2), v.Row(row / 2), from.Row(row), width);
    return true;
}

// The header declares these two instantiations extern and does not show the body, so another Base
// needs its own line here to link.
template bool LConvertB8G8R8A8ToYUV420P<LConvertRGBToYUV420PBase>(LImageBuffer&, const LImageBuffer&);
template bool LConvertB8G8R8A8ToYUV420P<LConvertRGBToYUVJ420PBase>(LImageBuffer&, const LImageBuffer&);

bool LConvertB8G8R8A8ToYUYV422(LImageBuffer& dst, const LImageBuffer& src)
{
    using Base = LConvertRGBToYUV420PBase;
    if (!LPixelBuffersMatch(dst, kPixelFormatYUYV422, src, kPixelFormatB8G8R8A8))
        return false;
    const int32_t width = src.GetWidth();
    const LPixelRowWalk to = LImageRows(dst);
    const LPixelRowWalkConst from = LImageRows(src);
    for (int32_t row = 0; row < src.GetHeight(); ++row) {
        uint8_t* group = to.Row(row);
        const uint8_t* p = from.Row(row);
        int32_t x = 0;
        // Each group of four bytes holds first luma, U, second luma, V for two pixels. Chroma is
        // taken within one row, so no row depends on its neighbour.
        for (; x + 1 < width; x += 2, group += 4, p += 8) {
            group[0] = uint8_t(Base::Luma(p[2], p[1], p[0]));
            group[2] = uint8_t(Base::Luma(p[6], p[5], p[4]));
            group[1] = uint8_t(Base::ChromaU(p[2] + p[6], p[1] + p[5], p[0] + p[4], kShiftTwo));
            group[3] = uint8_t(Base::ChromaV(p[2] + p[6], p[1] + p[5], p[0] + p[4], kShiftTwo));
        }
        if (x < width) { // an odd width's last group holds one pixel twice
            group[0] = group[2] = uint8_t(Base::Luma(p[2], p[1], p[0]));
            // Only one pixel is summed, so the shift drops to 10; with 11 the chroma would lose
            // half its strength.
            group[1] = uint8_t(Base::ChromaU(p[2], p[1], p[0], kShiftOne));
            group[3] = uint8_t(Base::ChromaV(p[2], p[1], p[0], kShiftOne));
        }
    }
    return true;
}

bool LConvertYUYV422ToYUV420P(LImageBuffer& dst, const LImageBuffer& src)
{
    if (!LPixelBuffersMatch(dst, kPixelFormatYUV420P, src, kPixelFormatYUYV422))
        return false;
    const int32_t width = src.GetWidth();
    const int32_t chromaWidth = int32_t((int64_t(width) + 1) / 2);
    const LPixelRowWalk luma = LImageRows(dst);
    const LPixelRowWalk u = LChromaRows(dst, 1);
    const LPixelRowWalk v = LChromaRows(dst, 2);
    const LPixelRowWalkConst from = LImageRows(src);
    for (int32_t row = 0; row < src.GetHeight(); ++row) {
        const uint8_t* groups = from.Row(row);
        uint8_t* y = luma.Row(row);
        for (int32_t x = 0; x < width; ++x)
            y[x] = groups[2 * x];
        // Chroma of the lower rows is dropped. With an odd height the last row has an even index,
        // so it still fills the last chroma row.
        if (row % 2 == 0) { // the upper row of each pair carries the chroma
            uint8_t* uRow = u.Row(row / 2);
            uint8_t* vRow = v.Row(row / 2);
            for (int32_t c = 0; c < chromaWidth; ++c) {
                uRow[c] = groups[4 * c + 1];
                vRow[c] = groups[4 * c + 3];
            }
        }
    }
    return true;
}

bool LConvertYUV420PToYUYV422(LImageBuffer& dst, const LImageBuffer& src)
{
    if (!LPixelBuffersMatch(dst, kPixelFormatYUYV422, src, kPixelFormatYUV420P))
        return false;
    const int32_t width = src.GetWidth();
    const int32_t chromaWidth = int32_t((int64_t(width) + 1) / 2);
    const LPixelRowWalk to = LImageRows(dst);
    const LPixelRowWalkConst luma = LImageRows(src);
    const LPixelRowWalkConst u = LChromaRows(src, 1);
    const LPixelRowWalkConst v = LChromaRows(src, 2);
    for (int32_t row = 0; row < src.GetHeight(); ++row) {
        uint8_t* groups = to.Row(row);
        const uint8_t* y = luma.Row(row);
        const uint8_t* uRow = u.Row(row / 2);
        const uint8_t* vRow = v.Row(row / 2);
        for (int32_t c = 0; c < chromaWidth; ++c) {
            groups[4 * c] = y[2 * c];
            groups[4 * c + 1] = uRow[c];
            // An odd width has no second pixel in its last group, so the first is repeated rather
            // than reading beyond the row's pixels. For width 5 and c = 2 this takes y[4], not
            // y[5].
            groups[4 * c + 2] = 2 * c + 1 < width ? y[2 * c + 1] : y[2 * c];
            groups[4 * c + 3] = vRow[c];
        }
    }
    return true;
}

// Studio luma below 16 or above 235 is clamped, so converting back does not restore it: 10 becomes
// 0 and returns as 16.
bool LConvertYUV420PToYUVJ420P(LImageBuffer& dst, const LImageBuffer& src)
{
    return ConvertRange(dst, kPixelFormatYUVJ420P, src, kPixelFormatYUV420P, kStudioToFullLuma, kStudioToFullChroma);
}

bool LConvertYUVJ420PToYUV420P(LImageBuffer& dst, const LImageBuffer& src)
{
    return ConvertRange(dst, kPixelFormatYUV420P, src, kPixelFormatYUVJ420P, kFullToStudioLuma, kFullToStudioChroma);
}
