#include "LFFT.h"
#include "LVectorPath.h"

#include "LFFTButterflies.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>

namespace {
constexpr int kMinBlockBits = 3;

#define VORN_INLINE inline __attribute__((always_inline))

template <bool kInverse>
VORN_INLINE void RadixFourGroup(double* re, double* im, unsigned long q, double w1r, double w1s, double w2r,
                                double w2s, double w3r, double w3s)
{
    RadixFourQuarters<kInverse>(re, im, re + q, im + q, re + 2 * q, im + 2 * q, re + 3 * q, im + 3 * q, q, w1r, w1s,
                                w2r, w2s, w3r, w3s);
}

// Four doubles: one AVX register, or two SSE registers where AVX is missing.
typedef double Vec4 __attribute__((vector_size(32)));
typedef double Vec4Unaligned __attribute__((vector_size(32), aligned(8), may_alias));

// Vectors pass by reference only: by value they would take a different calling
// convention with and without AVX.
#define LoadVec4(p) (*reinterpret_cast<const Vec4Unaligned*>(p))
#define StoreVec4(p, v) (*reinterpret_cast<Vec4Unaligned*>(p) = (v))

// The twiddles of a run of butterfly groups that starts at group g0 of a stage: group
// g0 + g takes first[g] in the stage, and second[2g], second[2g + 1] in the stage
// after (the tables offset by g0 and 2 g0).
struct Twiddles {
    const double* firstCos;
    const double* firstSin;
    const double* secondCos;
    const double* secondSin;
};

VORN_INLINE Twiddles TwiddlesFrom(const double* wc, const double* ws, unsigned long g0)
{
    return {wc + g0, ws + g0, wc + 2 * g0, ws + 2 * g0};
}

// Groups of this many values (re and im 16 KB) and smaller are transformed block by
// block, each block through all its stages while it is in the first-level cache; the
// larger ones stage by stage over the whole array. Every value goes through the same
// operations in the same order either way.
constexpr unsigned long kCacheBlock = 1024;

// Rows to columns: a 4 x 4 block of four groups' values becomes one vector per
// position in the group (and back, the same way).
VORN_INLINE void Transpose(Vec4& a0, Vec4& a1, Vec4& a2, Vec4& a3)
{
    const Vec4 t0 = __builtin_shufflevector(a0, a1, 0, 4, 2, 6);
    const Vec4 t1 = __builtin_shufflevector(a0, a1, 1, 5, 3, 7);
    const Vec4 t2 = __builtin_shufflevector(a2, a3, 0, 4, 2, 6);
    const Vec4 t3 = __builtin_shufflevector(a2, a3, 1, 5, 3, 7);
    a0 = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    a1 = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    a2 = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    a3 = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

// The twiddles of groups 2g .. 2g + 7 split into the even ones and the odd ones.
VORN_INLINE void EvenOdd(const double* w, Vec4& even, Vec4& odd)
{
    const Vec4 a = LoadVec4(w);
    const Vec4 b = LoadVec4(w + 4);
    even = __builtin_shufflevector(a, b, 0, 2, 4, 6);
    odd = __builtin_shufflevector(a, b, 1, 3, 5, 7);
}

// The last two stages (halves 2 and 1), group by group, scaling on the way out; four
// groups at a time side by side in vectors (the same operations on each value, so
// the results are those of one group at a time).
template <bool kInverse, bool kScaled = !kInverse>
VORN_INLINE void LastTwoStages(double* __restrict re, double* __restrict im, const Twiddles& w, unsigned long groups,
                               double scale)
{
    const double* __restrict wc = w.firstCos;
    const double* __restrict ws = w.firstSin;
    const double* __restrict wc2 = w.secondCos;
    const double* __restrict ws2 = w.secondSin;
    unsigned long g = 0;
    for (; g + 4 <= groups; g += 4) {
        double* r = re + 4 * g;
        double* m = im + 4 * g;
        Vec4 x0r = LoadVec4(r), x1r = LoadVec4(r + 4), x2r = LoadVec4(r + 8), x3r = LoadVec4(r + 12);
        Vec4 x0i = LoadVec4(m), x1i = LoadVec4(m + 4), x2i = LoadVec4(m + 8), x3i = LoadVec4(m + 12);
        Transpose(x0r, x1r, x2r, x3r);
        Transpose(x0i, x1i, x2i, x3i);
        const Vec4 w1r = LoadVec4(wc + g), w1s = LoadVec4(ws + g);
        Vec4 w2r, w3r, w2s, w3s;
        EvenOdd(wc2 + 2 * g, w2r, w3r);
        EvenOdd(ws2 + 2 * g, w2s, w3s);
        RadixFourButterflies<kInverse>(x0r, x0i, x1r, x1i, x2r, x2i, x3r, x3i, w1r, w1s, w2r, w2s, w3r, w3s);
        if (kScaled) {
            x0r *= scale, x0i *= scale, x1r *= scale, x1i *= scale;
            x2r *= scale, x2i *= scale, x3r *= scale, x3i *= scale;
        }
        Transpose(x0r, x1r, x2r, x3r);
        Transpose(x0i, x1i, x2i, x3i);
        StoreVec4(r, x0r), StoreVec4(r + 4, x1r), StoreVec4(r + 8, x2r), StoreVec4(r + 12, x3r);
        StoreVec4(m, x0i), StoreVec4(m + 4, x1i), StoreVec4(m + 8, x2i), StoreVec4(m + 12, x3i);
    }
    for (; g < groups; ++g) {
        double* r = re + 4 * g;
        double* m = im + 4 * g;
        double x0r = r[0], x0i = m[0], x1r = r[1], x1i = m[1];
        double x2r = r[2], x2i = m[2], x3r = r[3], x3i = m[3];
        RadixFourButterflies<kInverse>(x0r, x0i, x1r, x1i, x2r, x2i, x3r, x3i, wc[g], ws[g], wc2[2 * g],
                                       ws2[2 * g], wc2[2 * g + 1], ws2[2 * g + 1]);
        if (kScaled) {
            x0r *= scale, x0i *= scale, x1r *= scale, x1i *= scale;
            x2r *= scale, x2i *= scale, x3r *= scale, x3i *= scale;
        }
        r[0] = x0r, m[0] = x0i, r[1] = x1r, m[1] = x1i;
        r[2] = x2r, m[2] = x2i, r[3] = x3r, m[3] = x3i;
    }
}

// The radix-4 passes of halves `largest`, largest / 4, ... down to `smallest` over
// values [0, count) of a run of groups that starts at `first` of the whole transform.
template <bool kInverse>
VORN_INLINE void RadixFourPasses(double* re, double* im, unsigned long count, unsigned long first,
                                 unsigned long largest, unsigned long smallest, const double* wc, const double* ws)
{
    for (unsigned long half = largest; half >= smallest; half /= 4) {
        const unsigned long q = half / 2;
        const Twiddles w = TwiddlesFrom(wc, ws, first / (4 * q));
        for (unsigned long base = 0, g = 0; base < count; base += 4 * q, ++g)
            RadixFourGroup<kInverse>(re + base, im + base, q, w.firstCos[g], w.firstSin[g], w.secondCos[2 * g],
                                     w.secondSin[2 * g], w.secondCos[2 * g + 1], w.secondSin[2 * g + 1]);
    }
}

// All butterfly stages, natural order in, bit-reversed order out; the forward
// transform is scaled by 1/N in the last pass. Group g of every stage uses the
// twiddle at bitReverse[2g] (wc, ws in group order).
template <bool kInverse, bool kScaled = !kInverse>
VORN_INLINE void Stages(double* re, double* im, unsigned long n, int bits, const double* wc, const double* ws)
{
    const double scale = 1.0 / static_cast<double>(n);
    if (n < 4) {
        if (n == 2) {
            FirstStage(re, im, 1);
            if (kScaled)
                re[0] *= scale, im[0] *= scale, re[1] *= scale, im[1] *= scale;
        }
        return;
    }
    unsigned long half = n / 2;
    if (bits % 2 == 1) {
        FirstStage(re, im, half);
        half /= 2;
    }
    // The stages whose groups are larger than a cache block, over the whole array.
    const unsigned long wholeHalf = half;
    while (half >= 4 && 2 * half > kCacheBlock)
        half /= 4;
    RadixFourPasses<kInverse>(re, im, n, 0, wholeHalf, 4 * half, wc, ws);
    // The rest block by block.
    const unsigned long block = std::min(n, kCacheBlock);
    for (unsigned long b = 0; b < n; b += block) {
        RadixFourPasses<kInverse>(re + b, im + b, block, b, half, 4, wc, ws);
        LastTwoStages<kInverse, kScaled>(re + b, im + b, TwiddlesFrom(wc, ws, b / 4), block / 4, scale);
    }
}

// The exact inverse of one forward butterfly, unscaled: a = a' + b'; b = (a' - b') x w.
template <class T>
VORN_INLINE void UndoButterfly(T& ar, T& ai, T& br, T& bi, const T& wr, const T& wi)
{
    const T dr = ar - br;
    const T di = ai - bi;
    ar = ar + br;
    ai = ai + bi;
    br = dr * wr - di * wi;
    bi = dr * wi + di * wr;
}

// Undoes the forward stages of half q and then 2q over one group of 4q values.
VORN_INLINE void UndoRadixFourQuarters(double* __restrict r0, double* __restrict i0, double* __restrict r1,
                                       double* __restrict i1, double* __restrict r2, double* __restrict i2,
                                       double* __restrict r3, double* __restrict i3, unsigned long q, double w1r,
                                       double w1i, double w2r, double w2i, double w3r, double w3i)
{
    for (unsigned long j = 0; j < q; ++j) {
        double x0r = r0[j], x0i = i0[j], x1r = r1[j], x1i = i1[j];
        double x2r = r2[j], x2i = i2[j], x3r = r3[j], x3i = i3[j];
        UndoButterfly(x0r, x0i, x1r, x1i, w2r, w2i);
        UndoButterfly(x2r, x2i, x3r, x3i, w3r, w3i);
        UndoButterfly(x0r, x0i, x2r, x2i, w1r, w1i);
        UndoButterfly(x1r, x1i, x3r, x3i, w1r, w1i);
        r0[j] = x0r, i0[j] = x0i, r1[j] = x1r, i1[j] = x1i;
        r2[j] = x2r, i2[j] = x2i, r3[j] = x3r, i3[j] = x3i;
    }
}

// Undoes the radix-4 passes of halves `smallest` .. `largest` (rising by four) over
// values [0, count) of a run of groups that starts at `first` of the whole transform.
VORN_INLINE void UndoRadixFourPasses(double* re, double* im, unsigned long count, unsigned long first,
                                     unsigned long smallest, unsigned long largest, const double* wc,
                                     const double* ws)
{
    for (unsigned long half = smallest; half <= largest; half *= 4) {
        const unsigned long q = half / 2;
        const Twiddles w = TwiddlesFrom(wc, ws, first / (4 * q));
        for (unsigned long base = 0, g = 0; base < count; base += 4 * q, ++g)
            UndoRadixFourQuarters(re + base, im + base, re + base + q, im + base + q, re + base + 2 * q,
                                  im + base + 2 * q, re + base + 3 * q, im + base + 3 * q, q, w.firstCos[g],
                                  w.firstSin[g], w.secondCos[2 * g], w.secondSin[2 * g], w.secondCos[2 * g + 1],
                                  w.secondSin[2 * g + 1]);
    }
}

// Undoes the last two forward stages over `groups` groups of four values.
VORN_INLINE void UndoLastTwoStages(double* re, double* im, const Twiddles& w, unsigned long groups)
{
    const double* __restrict wc = w.firstCos;
    const double* __restrict ws = w.firstSin;
    const double* __restrict wc2 = w.secondCos;
    const double* __restrict ws2 = w.secondSin;
    unsigned long g = 0;
    for (; g + 4 <= groups; g += 4) {
        double* r = re + 4 * g;
        double* m = im + 4 * g;
        Vec4 x0r = LoadVec4(r), x1r = LoadVec4(r + 4), x2r = LoadVec4(r + 8), x3r = LoadVec4(r + 12);
        Vec4 x0i = LoadVec4(m), x1i = LoadVec4(m + 4), x2i = LoadVec4(m + 8), x3i = LoadVec4(m + 12);
        Transpose(x0r, x1r, x2r, x3r);
        Transpose(x0i, x1i, x2i, x3i);
        const Vec4 w1r = LoadVec4(wc + g), w1i = LoadVec4(ws + g);
        Vec4 w2r, w3r, w2i, w3i;
        EvenOdd(wc2 + 2 * g, w2r, w3r);
        EvenOdd(ws2 + 2 * g, w2i, w3i);
        UndoButterfly(x0r, x0i, x1r, x1i, w2r, w2i);
        UndoButterfly(x2r, x2i, x3r, x3i, w3r, w3i);
        UndoButterfly(x0r, x0i, x2r, x2i, w1r, w1i);
        UndoButterfly(x1r, x1i, x3r, x3i, w1r, w1i);
        Transpose(x0r, x1r, x2r, x3r);
        Transpose(x0i, x1i, x2i, x3i);
        StoreVec4(r, x0r), StoreVec4(r + 4, x1r), StoreVec4(r + 8, x2r), StoreVec4(r + 12, x3r);
        StoreVec4(m, x0i), StoreVec4(m + 4, x1i), StoreVec4(m + 8, x2i), StoreVec4(m + 12, x3i);
    }
    for (; g < groups; ++g) {
        double* r = re + 4 * g;
        double* m = im + 4 * g;
        double x0r = r[0], x0i = m[0], x1r = r[1], x1i = m[1];
        double x2r = r[2], x2i = m[2], x3r = r[3], x3i = m[3];
        UndoButterfly(x0r, x0i, x1r, x1i, wc2[2 * g], ws2[2 * g]);
        UndoButterfly(x2r, x2i, x3r, x3i, wc2[2 * g + 1], ws2[2 * g + 1]);
        UndoButterfly(x0r, x0i, x2r, x2i, wc[g], ws[g]);
        UndoButterfly(x1r, x1i, x3r, x3i, wc[g], ws[g]);
        r[0] = x0r, m[0] = x0i, r[1] = x1r, m[1] = x1i;
        r[2] = x2r, m[2] = x2i, r[3] = x3r, m[3] = x3i;
    }
}

// The forward stages undone in reverse order: bit-reversed order in, natural order
// out, N times the input of the forward stages (the unscaled inverse transform of a
// spectrum in bit-reversed order).
VORN_INLINE void UndoStages(double* re, double* im, unsigned long n, int bits, const double* wc, const double* ws)
{
    if (n < 4) {
        if (n == 2)
            FirstStage(re, im, 1);
        return;
    }
    const unsigned long largestHalf = bits % 2 == 1 ? n / 4 : n / 2;
    // The stages whose groups fit a cache block, block by block.
    const unsigned long block = std::min(n, kCacheBlock);
    unsigned long blockHalf = 2;  // the largest half undone in the blocks
    while (blockHalf * 4 <= largestHalf && 2 * (blockHalf * 4) <= kCacheBlock)
        blockHalf *= 4;
    for (unsigned long b = 0; b < n; b += block) {
        UndoLastTwoStages(re + b, im + b, TwiddlesFrom(wc, ws, b / 4), block / 4);
        UndoRadixFourPasses(re + b, im + b, block, b, 8, blockHalf, wc, ws);
    }
    // The larger ones over the whole array.
    UndoRadixFourPasses(re, im, n, 0, blockHalf * 4, largestHalf, wc, ws);
    if (bits % 2 == 1)
        FirstStage(re, im, n / 2);
}

template <bool kInverse>
void StagesGeneric(double* re, double* im, unsigned long n, int bits, const double* wc, const double* ws)
{
    Stages<kInverse>(re, im, n, bits, wc, ws);
}

// The same code compiled for AVX2 (no FMA, so results do not depend on the machine).
template <bool kInverse>
__attribute__((target("avx2"))) void StagesAvx2(double* re, double* im, unsigned long n, int bits,
                                                 const double* wc, const double* ws)
{
    Stages<kInverse>(re, im, n, bits, wc, ws);
}

void UnscaledStagesGeneric(double* re, double* im, unsigned long n, int bits, const double* wc, const double* ws)
{
    Stages<false, false>(re, im, n, bits, wc, ws);
}

__attribute__((target("avx2"))) void UnscaledStagesAvx2(double* re, double* im, unsigned long n, int bits,
                                                         const double* wc, const double* ws)
{
    Stages<false, false>(re, im, n, bits, wc, ws);
}

void UndoStagesGeneric(double* re, double* im, unsigned long n, int bits, const double* wc, const double* ws)
{
    UndoStages(re, im, n, bits, wc, ws);
}

__attribute__((target("avx2"))) void UndoStagesAvx2(double* re, double* im, unsigned long n, int bits,
                                                     const double* wc, const double* ws)
{
    UndoStages(re, im, n, bits, wc, ws);
}

// Read once at start-up, so the audio threads never wait on a first-use guard. Code
// that runs before this is set takes the baseline path, which gives the same results.
const bool kProcessorHasAvx2 = __builtin_cpu_supports("avx2");

// The paths taken: the processor's, under the cap of LVectorPath.
inline bool HasAvx2()
{
    return kProcessorHasAvx2 && VectorPathAllowed(LVectorPath::kAvx2);
}
} // namespace

LFFT::LFFT(unsigned long bitCount) : bits(static_cast<int>(bitCount)), n(1ul << bitCount)
{
    bitReverse.Allocate(n);
    unsigned long pairs = 0;
    for (unsigned long i = 0; i < n; ++i) {
        unsigned reversed = 0;
        for (int b = 0; b < bits; ++b)
            reversed |= ((i >> b) & 1u) << (bits - 1 - b);
        bitReverse[i] = reversed;
        pairs += i < reversed;
    }
    // Only the twiddles the groups use, cos and sin of 2 pi k / N at k = bitReverse[2g]:
    // half the table, computed straight into group order.
    const unsigned long groups = n / 2;
    groupCosine.Allocate(groups);
    groupSine.Allocate(groups);
    for (unsigned long g = 0; g < groups; ++g) {
        const double angle =
            2.0 * std::numbers::pi * static_cast<double>(bitReverse[2 * g]) / static_cast<double>(n);
        groupCosine[g] = std::cos(angle);
        groupSine[g] = std::sin(angle);
    }
    swapPairs.Allocate(2 * pairs);
    for (unsigned long i = 0, p = 0; i < n; ++i)
        if (i < bitReverse[i]) {
            swapPairs[p++] = static_cast<unsigned>(i);
            swapPairs[p++] = bitReverse[i];
        }
}

const LFFT* LFFT::Shared(int bits)
{
    if (bits < 0 || bits > kSharedMaxBits)
        return nullptr;
    static std::mutex lock;
    static std::array<std::unique_ptr<const LFFT>, kSharedMaxBits + 1> made;
    std::lock_guard<std::mutex> hold(lock);
    std::unique_ptr<const LFFT>& slot = made[static_cast<std::size_t>(bits)];
    if (!slot)
        slot = std::make_unique<const LFFT>(static_cast<unsigned long>(bits));
    return slot.get();
}

int LFFT::GetBits(unsigned long length)
{
    const unsigned long wanted = length - length / 4;
    int b = kMinBlockBits;
    while ((1ul << b) < wanted)
        ++b;
    return b;
}

void LFFT::DoFFT(double* re, double* im) const
{
    DoFFTNoOpt(re, im);
}

void LFFT::DoFFTNoOpt(double* re, double* im) const
{
    Transform<false>(re, im);
}

void LFFT::DoInverseFFT(double* re, double* im) const
{
    Transform<true>(re, im);
}

template <bool kInverse>
void LFFT::Transform(double* re, double* im) const
{
    // Butterfly stages (3. with the forward scaling in the last pass).
    if (HasAvx2())
        StagesAvx2<kInverse>(re, im, n, bits, groupCosine.Data(), groupSine.Data());
    else
        StagesGeneric<kInverse>(re, im, n, bits, groupCosine.Data(), groupSine.Data());
    // Reorder into natural order.
    Reorder(re, im);
}

void LFFT::DoFFTToBitReversed(double* re, double* im) const
{
    if (HasAvx2())
        UnscaledStagesAvx2(re, im, n, bits, groupCosine.Data(), groupSine.Data());
    else
        UnscaledStagesGeneric(re, im, n, bits, groupCosine.Data(), groupSine.Data());
}

void LFFT::DoInverseFFTToBitReversed(double* re, double* im) const
{
    if (HasAvx2())
        StagesAvx2<true>(re, im, n, bits, groupCosine.Data(), groupSine.Data());
    else
        StagesGeneric<true>(re, im, n, bits, groupCosine.Data(), groupSine.Data());
}

void LFFT::DoInverseFFTFromBitReversed(double* re, double* im) const
{
    if (HasAvx2())
        UndoStagesAvx2(re, im, n, bits, groupCosine.Data(), groupSine.Data());
    else
        UndoStagesGeneric(re, im, n, bits, groupCosine.Data(), groupSine.Data());
}

void LFFT::Reorder(double* re, double* im) const
{
    const unsigned* pair = swapPairs.Data();
    const unsigned* end = pair + swapPairs.Size();
    for (; pair != end; pair += 2) {
        const unsigned i = pair[0], j = pair[1];
        const double r = re[i], m = im[i];
        re[i] = re[j], im[i] = im[j];
        re[j] = r, im[j] = m;
    }
}
