#include "LFFTFloat.h"
#include "LVectorPath.h"

#include "LFFTButterflies.h"

#include <cmath>
#include <numbers>

namespace {

#define VORN_INLINE inline __attribute__((always_inline))
// Full unrolling, in the spelling both compilers take.
#define VORN_UNROLL _Pragma("GCC unroll 16")

// Four floats: one SSE register.
typedef float Vec4 __attribute__((vector_size(16)));
typedef float Vec4Unaligned __attribute__((vector_size(16), aligned(4), may_alias));

// RadixFourQuarters at q = 4, where the loop is too short for eight-wide vectors: each
// quarter is one four-wide vector.
template <bool kInverse>
VORN_INLINE void RadixFourQuartersOfFour(float* r, float* m, float w1r, float w1s, float w2r, float w2s, float w3r,
                                         float w3s)
{
    Vec4 x0r = *reinterpret_cast<const Vec4Unaligned*>(r), x1r = *reinterpret_cast<const Vec4Unaligned*>(r + 4);
    Vec4 x2r = *reinterpret_cast<const Vec4Unaligned*>(r + 8), x3r = *reinterpret_cast<const Vec4Unaligned*>(r + 12);
    Vec4 x0i = *reinterpret_cast<const Vec4Unaligned*>(m), x1i = *reinterpret_cast<const Vec4Unaligned*>(m + 4);
    Vec4 x2i = *reinterpret_cast<const Vec4Unaligned*>(m + 8), x3i = *reinterpret_cast<const Vec4Unaligned*>(m + 12);
    const Vec4 v1r = {w1r, w1r, w1r, w1r}, v1s = {w1s, w1s, w1s, w1s};
    const Vec4 v2r = {w2r, w2r, w2r, w2r}, v2s = {w2s, w2s, w2s, w2s};
    const Vec4 v3r = {w3r, w3r, w3r, w3r}, v3s = {w3s, w3s, w3s, w3s};
    RadixFourButterflies<kInverse>(x0r, x0i, x1r, x1i, x2r, x2i, x3r, x3i, v1r, v1s, v2r, v2s, v3r, v3s);
    *reinterpret_cast<Vec4Unaligned*>(r) = x0r, *reinterpret_cast<Vec4Unaligned*>(r + 4) = x1r;
    *reinterpret_cast<Vec4Unaligned*>(r + 8) = x2r, *reinterpret_cast<Vec4Unaligned*>(r + 12) = x3r;
    *reinterpret_cast<Vec4Unaligned*>(m) = x0i, *reinterpret_cast<Vec4Unaligned*>(m + 4) = x1i;
    *reinterpret_cast<Vec4Unaligned*>(m + 8) = x2i, *reinterpret_cast<Vec4Unaligned*>(m + 12) = x3i;
}

// Eight floats: one AVX register, or two SSE registers where AVX is missing.
typedef float Vec8 __attribute__((vector_size(32)));
typedef float Vec8Unaligned __attribute__((vector_size(32), aligned(4), may_alias));

#define LoadVec8(p) (*reinterpret_cast<const Vec8Unaligned*>(p))
#define StoreVec8(p, v) (*reinterpret_cast<Vec8Unaligned*>(p) = (v))

// Sixteen floats: one AVX-512 register, or two or four narrower ones.
typedef float Vec16 __attribute__((vector_size(64)));
typedef float Vec16Unaligned __attribute__((vector_size(64), aligned(4), may_alias));

// The vector of kLanes floats. A size that depends on a template argument is not taken
// by every compiler, so each width is named once here.
template <int kLanes>
struct VectorOf;
template <>
struct VectorOf<4> {
    typedef Vec4 Type;
};
template <>
struct VectorOf<8> {
    typedef Vec8 Type;
};
template <>
struct VectorOf<16> {
    typedef Vec16 Type;
};

// Loads and stores at any float's address. Through memcpy, as an alignment or aliasing
// attribute on a type does not survive a template argument.
template <class V>
VORN_INLINE void Load(V& v, const float* p)
{
    __builtin_memcpy(&v, p, sizeof v);
}

template <class V>
VORN_INLINE void Store(float* p, const V& v)
{
    __builtin_memcpy(p, &v, sizeof v);
}

// Eight groups of four values (two groups per vector) to one vector per position in
// the group.
VORN_INLINE void GroupsToColumns(Vec8& a0, Vec8& a1, Vec8& a2, Vec8& a3)
{
    const Vec8 t01 = __builtin_shufflevector(a0, a1, 0, 4, 8, 12, 1, 5, 9, 13);
    const Vec8 t23 = __builtin_shufflevector(a0, a1, 2, 6, 10, 14, 3, 7, 11, 15);
    const Vec8 u01 = __builtin_shufflevector(a2, a3, 0, 4, 8, 12, 1, 5, 9, 13);
    const Vec8 u23 = __builtin_shufflevector(a2, a3, 2, 6, 10, 14, 3, 7, 11, 15);
    a0 = __builtin_shufflevector(t01, u01, 0, 1, 2, 3, 8, 9, 10, 11);
    a1 = __builtin_shufflevector(t01, u01, 4, 5, 6, 7, 12, 13, 14, 15);
    a2 = __builtin_shufflevector(t23, u23, 0, 1, 2, 3, 8, 9, 10, 11);
    a3 = __builtin_shufflevector(t23, u23, 4, 5, 6, 7, 12, 13, 14, 15);
}

// The way back.
VORN_INLINE void ColumnsToGroups(Vec8& x0, Vec8& x1, Vec8& x2, Vec8& x3)
{
    const Vec8 p01 = __builtin_shufflevector(x0, x1, 0, 8, 1, 9, 2, 10, 3, 11);
    const Vec8 p23 = __builtin_shufflevector(x2, x3, 0, 8, 1, 9, 2, 10, 3, 11);
    const Vec8 q01 = __builtin_shufflevector(x0, x1, 4, 12, 5, 13, 6, 14, 7, 15);
    const Vec8 q23 = __builtin_shufflevector(x2, x3, 4, 12, 5, 13, 6, 14, 7, 15);
    x0 = __builtin_shufflevector(p01, p23, 0, 1, 8, 9, 2, 3, 10, 11);
    x1 = __builtin_shufflevector(p01, p23, 4, 5, 12, 13, 6, 7, 14, 15);
    x2 = __builtin_shufflevector(q01, q23, 0, 1, 8, 9, 2, 3, 10, 11);
    x3 = __builtin_shufflevector(q01, q23, 4, 5, 12, 13, 6, 7, 14, 15);
}

// The twiddles of groups 2g .. 2g + 15 split into the even ones and the odd ones.
VORN_INLINE void EvenOdd(const float* w, Vec8& even, Vec8& odd)
{
    const Vec8 a = LoadVec8(w);
    const Vec8 b = LoadVec8(w + 8);
    even = __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14);
    odd = __builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15);
}

// The last two stages (halves 2 and 1), eight groups at a time side by side in
// vectors (the same operations on each value as one group at a time). kFirstValues:
// only the first value of each group is made, for a caller that reads only those (the
// first quarter of the values, in bit-reversed order): value 4g goes to firstRe[g],
// firstIm[g], and re and im are left as they were.
template <bool kInverse, bool kFirstValues>
VORN_INLINE void LastTwoStages(float* __restrict re, float* __restrict im, const float* __restrict wc,
                               const float* __restrict ws, unsigned long groups, float* __restrict firstRe,
                               float* __restrict firstIm)
{
    unsigned long g = 0;
    for (; g + 8 <= groups; g += 8) {
        float* r = re + 4 * g;
        float* m = im + 4 * g;
        Vec8 x0r = LoadVec8(r), x1r = LoadVec8(r + 8), x2r = LoadVec8(r + 16), x3r = LoadVec8(r + 24);
        Vec8 x0i = LoadVec8(m), x1i = LoadVec8(m + 8), x2i = LoadVec8(m + 16), x3i = LoadVec8(m + 24);
        GroupsToColumns(x0r, x1r, x2r, x3r);
        GroupsToColumns(x0i, x1i, x2i, x3i);
        const Vec8 w1r = LoadVec8(wc + g), w1s = LoadVec8(ws + g);
        Vec8 w2r, w3r, w2s, w3s;
        EvenOdd(wc + 2 * g, w2r, w3r);
        EvenOdd(ws + 2 * g, w2s, w3s);
        if constexpr (kFirstValues) {
            RadixFourFirstOutput<kInverse>(x0r, x0i, x1r, x1i, x2r, x2i, x3r, x3i, w1r, w1s, w2r, w2s);
            StoreVec8(firstRe + g, x0r), StoreVec8(firstIm + g, x0i);
            continue;
        }
        RadixFourButterflies<kInverse>(x0r, x0i, x1r, x1i, x2r, x2i, x3r, x3i, w1r, w1s, w2r, w2s, w3r, w3s);
        ColumnsToGroups(x0r, x1r, x2r, x3r);
        ColumnsToGroups(x0i, x1i, x2i, x3i);
        StoreVec8(r, x0r), StoreVec8(r + 8, x1r), StoreVec8(r + 16, x2r), StoreVec8(r + 24, x3r);
        StoreVec8(m, x0i), StoreVec8(m + 8, x1i), StoreVec8(m + 16, x2i), StoreVec8(m + 24, x3i);
    }
    for (; g < groups; ++g) {
        float* r = re + 4 * g;
        float* m = im + 4 * g;
        float x0r = r[0], x0i = m[0], x1r = r[1], x1i = m[1];
        float x2r = r[2], x2i = m[2], x3r = r[3], x3i = m[3];
        if constexpr (kFirstValues) {
            RadixFourFirstOutput<kInverse>(x0r, x0i, x1r, x1i, x2r, x2i, x3r, x3i, wc[g], ws[g], wc[2 * g],
                                           ws[2 * g]);
            firstRe[g] = x0r, firstIm[g] = x0i;
            continue;
        }
        RadixFourButterflies<kInverse>(x0r, x0i, x1r, x1i, x2r, x2i, x3r, x3i, wc[g], ws[g], wc[2 * g], ws[2 * g],
                                       wc[2 * g + 1], ws[2 * g + 1]);
        r[0] = x0r, m[0] = x0i, r[1] = x1r, m[1] = x1i;
        r[2] = x2r, m[2] = x2i, r[3] = x3r, m[3] = x3i;
    }
}

// The first stage (half N/2, w = 1) and the two after it over quarters of q = N/8 in
// one pass: the operations of FirstStage and of RadixFourQuarters on groups 0 and 1, in
// the same order, with one trip through memory instead of two. A vector holds kLanes
// neighbouring points; kLanes divides q.
template <bool kInverse, int kLanes>
VORN_INLINE void FirstThreeStages(float* re, float* im, unsigned long q, const float* wc, const float* ws)
{
    typedef typename VectorOf<kLanes>::Type V;
    V w0r, w0s, w1r, w1s, w2r, w2s, w3r, w3s;  // twiddles 0 .. 3 in every lane
    for (int i = 0; i < kLanes; ++i) {
        w0r[i] = wc[0], w0s[i] = ws[0], w1r[i] = wc[1], w1s[i] = ws[1];
        w2r[i] = wc[2], w2s[i] = ws[2], w3r[i] = wc[3], w3s[i] = ws[3];
    }
    for (unsigned long j = 0; j < q; j += kLanes) {
        float* r = re + j;
        float* m = im + j;
        V x0r, x1r, x2r, x3r, x4r, x5r, x6r, x7r;
        V x0i, x1i, x2i, x3i, x4i, x5i, x6i, x7i;
        Load(x0r, r), Load(x1r, r + q), Load(x2r, r + 2 * q), Load(x3r, r + 3 * q);
        Load(x4r, r + 4 * q), Load(x5r, r + 5 * q), Load(x6r, r + 6 * q), Load(x7r, r + 7 * q);
        Load(x0i, m), Load(x1i, m + q), Load(x2i, m + 2 * q), Load(x3i, m + 3 * q);
        Load(x4i, m + 4 * q), Load(x5i, m + 5 * q), Load(x6i, m + 6 * q), Load(x7i, m + 7 * q);
        FirstButterfly(x0r, x0i, x4r, x4i);
        FirstButterfly(x1r, x1i, x5r, x5i);
        FirstButterfly(x2r, x2i, x6r, x6i);
        FirstButterfly(x3r, x3i, x7r, x7i);
        RadixFourButterflies<kInverse>(x0r, x0i, x1r, x1i, x2r, x2i, x3r, x3i, w0r, w0s, w0r, w0s, w1r, w1s);
        RadixFourButterflies<kInverse>(x4r, x4i, x5r, x5i, x6r, x6i, x7r, x7i, w1r, w1s, w2r, w2s, w3r, w3s);
        Store(r, x0r), Store(r + q, x1r), Store(r + 2 * q, x2r), Store(r + 3 * q, x3r);
        Store(r + 4 * q, x4r), Store(r + 5 * q, x5r), Store(r + 6 * q, x6r), Store(r + 7 * q, x7r);
        Store(m, x0i), Store(m + q, x1i), Store(m + 2 * q, x2i), Store(m + 3 * q, x3i);
        Store(m + 4 * q, x4i), Store(m + 5 * q, x5i), Store(m + 6 * q, x6i), Store(m + 7 * q, x7i);
    }
}

// Blocks of four values to the quarters they hold (back = false) and the way back, for
// kLanes / 4 groups of sixteen values in a, b, c, d.
template <int kLanes, class V>
VORN_INLINE void ExchangeQuarters(V& a, V& b, V& c, V& d, bool back)
{
    if constexpr (kLanes == 16) {
        // Four groups, one in each vector: a transpose of 4 x 4 blocks, its own inverse.
        (void)back;
        const V t0 = __builtin_shufflevector(a, b, 0, 1, 2, 3, 16, 17, 18, 19, 4, 5, 6, 7, 20, 21, 22, 23);
        const V t1 = __builtin_shufflevector(a, b, 8, 9, 10, 11, 24, 25, 26, 27, 12, 13, 14, 15, 28, 29, 30, 31);
        const V t2 = __builtin_shufflevector(c, d, 0, 1, 2, 3, 16, 17, 18, 19, 4, 5, 6, 7, 20, 21, 22, 23);
        const V t3 = __builtin_shufflevector(c, d, 8, 9, 10, 11, 24, 25, 26, 27, 12, 13, 14, 15, 28, 29, 30, 31);
        a = __builtin_shufflevector(t0, t2, 0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23);
        b = __builtin_shufflevector(t0, t2, 8, 9, 10, 11, 12, 13, 14, 15, 24, 25, 26, 27, 28, 29, 30, 31);
        c = __builtin_shufflevector(t1, t3, 0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23);
        d = __builtin_shufflevector(t1, t3, 8, 9, 10, 11, 12, 13, 14, 15, 24, 25, 26, 27, 28, 29, 30, 31);
    } else if (!back) {
        // Two groups: quarters 0 1 of the first in a, 2 3 in b, the second's in c d.
        const V t0 = __builtin_shufflevector(a, c, 0, 1, 2, 3, 8, 9, 10, 11);
        const V t1 = __builtin_shufflevector(a, c, 4, 5, 6, 7, 12, 13, 14, 15);
        const V t2 = __builtin_shufflevector(b, d, 0, 1, 2, 3, 8, 9, 10, 11);
        const V t3 = __builtin_shufflevector(b, d, 4, 5, 6, 7, 12, 13, 14, 15);
        a = t0, b = t1, c = t2, d = t3;
    } else {
        const V t0 = __builtin_shufflevector(a, b, 0, 1, 2, 3, 8, 9, 10, 11);
        const V t1 = __builtin_shufflevector(c, d, 0, 1, 2, 3, 8, 9, 10, 11);
        const V t2 = __builtin_shufflevector(a, b, 4, 5, 6, 7, 12, 13, 14, 15);
        const V t3 = __builtin_shufflevector(c, d, 4, 5, 6, 7, 12, 13, 14, 15);
        a = t0, b = t1, c = t2, d = t3;
    }
}

// RadixFourQuartersOfFour on the kLanes / 4 groups from g on, held in registers as
// ExchangeQuarters takes them: each vector is made to hold the same quarter of every
// group, four lanes a group, so that the butterflies fill whole vectors.
template <bool kInverse, int kLanes, class V>
VORN_INLINE void QuartersOfFourInRegisters(V& x0r, V& x1r, V& x2r, V& x3r, V& x0i, V& x1i, V& x2i, V& x3i,
                                           const float* wc, const float* ws, unsigned long g)
{
    typedef typename VectorOf<kLanes / 2>::Type Twiddles;
    ExchangeQuarters<kLanes>(x0r, x1r, x2r, x3r, false);
    ExchangeQuarters<kLanes>(x0i, x1i, x2i, x3i, false);
    // Twiddles of the groups, each in its four lanes: w1 from g on, w2 and w3 the even
    // and odd ones from 2g on.
    Twiddles c1, s1, c23, s23;
    Load(c1, wc + g), Load(s1, ws + g), Load(c23, wc + 2 * g), Load(s23, ws + 2 * g);
    V w1r, w1s, w2r, w2s, w3r, w3s;
    if constexpr (kLanes == 16) {
        w1r = __builtin_shufflevector(c1, c1, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
        w1s = __builtin_shufflevector(s1, s1, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
        w2r = __builtin_shufflevector(c23, c23, 0, 0, 0, 0, 2, 2, 2, 2, 4, 4, 4, 4, 6, 6, 6, 6);
        w2s = __builtin_shufflevector(s23, s23, 0, 0, 0, 0, 2, 2, 2, 2, 4, 4, 4, 4, 6, 6, 6, 6);
        w3r = __builtin_shufflevector(c23, c23, 1, 1, 1, 1, 3, 3, 3, 3, 5, 5, 5, 5, 7, 7, 7, 7);
        w3s = __builtin_shufflevector(s23, s23, 1, 1, 1, 1, 3, 3, 3, 3, 5, 5, 5, 5, 7, 7, 7, 7);
    } else {
        w1r = __builtin_shufflevector(c1, c1, 0, 0, 0, 0, 1, 1, 1, 1);
        w1s = __builtin_shufflevector(s1, s1, 0, 0, 0, 0, 1, 1, 1, 1);
        w2r = __builtin_shufflevector(c23, c23, 0, 0, 0, 0, 2, 2, 2, 2);
        w2s = __builtin_shufflevector(s23, s23, 0, 0, 0, 0, 2, 2, 2, 2);
        w3r = __builtin_shufflevector(c23, c23, 1, 1, 1, 1, 3, 3, 3, 3);
        w3s = __builtin_shufflevector(s23, s23, 1, 1, 1, 1, 3, 3, 3, 3);
    }
    RadixFourButterflies<kInverse>(x0r, x0i, x1r, x1i, x2r, x2i, x3r, x3i, w1r, w1s, w2r, w2s, w3r, w3s);
    ExchangeQuarters<kLanes>(x0r, x1r, x2r, x3r, true);
    ExchangeQuarters<kLanes>(x0i, x1i, x2i, x3i, true);
}

// RadixFourQuartersOfFour over groups of sixteen values, kLanes / 4 groups at a time
// (QuartersOfFourInRegisters). Returns the number of groups done.
template <bool kInverse, int kLanes>
VORN_INLINE unsigned long QuartersOfFourSideBySide(float* re, float* im, const float* wc, const float* ws,
                                                   unsigned long groups)
{
    typedef typename VectorOf<kLanes>::Type V;
    unsigned long g = 0;
    for (; g + kLanes / 4 <= groups; g += kLanes / 4) {
        float* r = re + 16 * g;
        float* m = im + 16 * g;
        V x0r, x1r, x2r, x3r, x0i, x1i, x2i, x3i;
        Load(x0r, r), Load(x1r, r + kLanes), Load(x2r, r + 2 * kLanes), Load(x3r, r + 3 * kLanes);
        Load(x0i, m), Load(x1i, m + kLanes), Load(x2i, m + 2 * kLanes), Load(x3i, m + 3 * kLanes);
        QuartersOfFourInRegisters<kInverse, kLanes>(x0r, x1r, x2r, x3r, x0i, x1i, x2i, x3i, wc, ws, g);
        Store(r, x0r), Store(r + kLanes, x1r), Store(r + 2 * kLanes, x2r), Store(r + 3 * kLanes, x3r);
        Store(m, x0i), Store(m + kLanes, x1i), Store(m + 2 * kLanes, x2i), Store(m + 3 * kLanes, x3i);
    }
    return g;
}


// The pass over quarters of sixteen values, and with kAndFour the one over quarters of
// four after it in the same trip through memory: each group of 64 values is four
// sixteen-wide vectors, its quarters, which then hold the four groups of sixteen of the
// next pass.
template <bool kInverse, bool kAndFour>
VORN_INLINE void QuartersOfSixteen(float* re, float* im, const float* wc, const float* ws, unsigned long groups)
{
    for (unsigned long g = 0; g < groups; ++g) {
        Vec16Unaligned* r = reinterpret_cast<Vec16Unaligned*>(re + 64 * g);
        Vec16Unaligned* m = reinterpret_cast<Vec16Unaligned*>(im + 64 * g);
        Vec16 x0r = r[0], x1r = r[1], x2r = r[2], x3r = r[3];
        Vec16 x0i = m[0], x1i = m[1], x2i = m[2], x3i = m[3];
        Vec16 w[6];
        const float scalars[6] = {wc[g], ws[g], wc[2 * g], ws[2 * g], wc[2 * g + 1], ws[2 * g + 1]};
        for (int t = 0; t < 6; ++t)
            for (int i = 0; i < 16; ++i)
                w[t][i] = scalars[t];
        RadixFourButterflies<kInverse>(x0r, x0i, x1r, x1i, x2r, x2i, x3r, x3i, w[0], w[1], w[2], w[3], w[4], w[5]);
        if (kAndFour)
            QuartersOfFourInRegisters<kInverse, 16>(x0r, x1r, x2r, x3r, x0i, x1i, x2i, x3i, wc, ws, 4 * g);
        r[0] = x0r, r[1] = x1r, r[2] = x2r, r[3] = x3r;
        m[0] = x0i, m[1] = x1i, m[2] = x2i, m[3] = x3i;
    }
}

// Rows to columns of a 16 x 16 tile: the off-diagonal blocks of 8, 4, 2 and 1 swapped.
VORN_INLINE void TransposeSixteen(Vec16* a)
{
VORN_UNROLL
    for (int i = 0; i < 8; ++i) {
        const Vec16 lo = __builtin_shufflevector(a[i], a[i + 8], 0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23);
        const Vec16 hi =
            __builtin_shufflevector(a[i], a[i + 8], 8, 9, 10, 11, 12, 13, 14, 15, 24, 25, 26, 27, 28, 29, 30, 31);
        a[i] = lo, a[i + 8] = hi;
    }
VORN_UNROLL
    for (int k = 0; k < 8; ++k) {
        const int i = k % 4 + 8 * (k / 4);
        const Vec16 lo = __builtin_shufflevector(a[i], a[i + 4], 0, 1, 2, 3, 16, 17, 18, 19, 8, 9, 10, 11, 24, 25, 26, 27);
        const Vec16 hi =
            __builtin_shufflevector(a[i], a[i + 4], 4, 5, 6, 7, 20, 21, 22, 23, 12, 13, 14, 15, 28, 29, 30, 31);
        a[i] = lo, a[i + 4] = hi;
    }
VORN_UNROLL
    for (int k = 0; k < 8; ++k) {
        const int i = k % 2 + 4 * (k / 2);
        const Vec16 lo = __builtin_shufflevector(a[i], a[i + 2], 0, 1, 16, 17, 4, 5, 20, 21, 8, 9, 24, 25, 12, 13, 28, 29);
        const Vec16 hi = __builtin_shufflevector(a[i], a[i + 2], 2, 3, 18, 19, 6, 7, 22, 23, 10, 11, 26, 27, 14, 15, 30, 31);
        a[i] = lo, a[i + 2] = hi;
    }
VORN_UNROLL
    for (int i = 0; i < 16; i += 2) {
        const Vec16 lo = __builtin_shufflevector(a[i], a[i + 1], 0, 16, 2, 18, 4, 20, 6, 22, 8, 24, 10, 26, 12, 28, 14, 30);
        const Vec16 hi = __builtin_shufflevector(a[i], a[i + 1], 1, 17, 3, 19, 5, 21, 7, 23, 9, 25, 11, 27, 13, 29, 15, 31);
        a[i] = lo, a[i + 1] = hi;
    }
}

constexpr int kReverseOfSixteen[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};

// The last four stages (halves 8, 4, 2 and 1) over blocks of sixteen values, written in
// natural order. Row u takes blocks b = u + (N/256) reverse(t), t = 0 .. 15: transposed,
// vector j holds value j of every block, block t in lane t, whose bin (the
// bit-reversed place 16 b + j) is reverse(j) N/16 + 16 reverse(u) + t, so each vector
// is sixteen neighbouring bins. The butterflies are those of the stage-by-stage order,
// each block's twiddles in its lane. kFirstQuarter: only the vectors of bins below N/4
// are stored, and the compiler leaves out what only the others need.
template <bool kInverse, bool kFirstQuarter>
VORN_INLINE void LastFourStagesToNatural(const float* re, const float* im, unsigned long n, const unsigned* reversed,
                                         const float* twiddles, float* outRe, float* outIm)
{
    const unsigned long rows = n / 256;
    const unsigned long stride = n / 16;
    for (unsigned long u = 0; u < rows; ++u) {
        Vec16 r[16], m[16];
VORN_UNROLL
        for (int t = 0; t < 16; ++t) {
            r[t] = *reinterpret_cast<const Vec16Unaligned*>(re + 16 * u + stride * kReverseOfSixteen[t]);
            m[t] = *reinterpret_cast<const Vec16Unaligned*>(im + 16 * u + stride * kReverseOfSixteen[t]);
        }
        TransposeSixteen(r);
        TransposeSixteen(m);
        const Vec16Unaligned* tw = reinterpret_cast<const Vec16Unaligned*>(twiddles + 480 * u);
        Vec16 c[15], s[15];
VORN_UNROLL
        for (int v = 0; v < 15; ++v)
            c[v] = tw[v], s[v] = tw[15 + v];
VORN_UNROLL
        for (int j = 0; j < 8; ++j)
            Butterfly<kInverse>(r[j], m[j], r[j + 8], m[j + 8], c[0], s[0]);
VORN_UNROLL
        for (int k = 0; k < 8; ++k) {
            const int j = k % 4 + 8 * (k / 4);
            Butterfly<kInverse>(r[j], m[j], r[j + 4], m[j + 4], c[1 + j / 8], s[1 + j / 8]);
        }
VORN_UNROLL
        for (int k = 0; k < 8; ++k) {
            const int j = k % 2 + 4 * (k / 2);
            Butterfly<kInverse>(r[j], m[j], r[j + 2], m[j + 2], c[3 + j / 4], s[3 + j / 4]);
        }
VORN_UNROLL
        for (int j = 0; j < 16; j += 2)
            Butterfly<kInverse>(r[j], m[j], r[j + 1], m[j + 1], c[7 + j / 2], s[7 + j / 2]);
        const unsigned long base = reversed[16 * u];
VORN_UNROLL
        for (int j = 0; j < 16; ++j) {
            if (kFirstQuarter && kReverseOfSixteen[j] >= 4)
                continue;
            *reinterpret_cast<Vec16Unaligned*>(outRe + kReverseOfSixteen[j] * stride + base) = r[j];
            *reinterpret_cast<Vec16Unaligned*>(outIm + kReverseOfSixteen[j] * stride + base) = m[j];
        }
    }
}

#define VORN_NO_UNROLL _Pragma("GCC unroll 1")

// Rows to columns of an 8 x 8 tile.
VORN_INLINE void TransposeEight(Vec8* a)
{
    Vec8 t[8], q[8];
VORN_UNROLL
    for (int i = 0; i < 8; i += 2) {
        t[i] = __builtin_shufflevector(a[i], a[i + 1], 0, 8, 1, 9, 4, 12, 5, 13);
        t[i + 1] = __builtin_shufflevector(a[i], a[i + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }
VORN_UNROLL
    for (int i = 0; i < 8; i += 4) {
        q[i] = __builtin_shufflevector(t[i], t[i + 2], 0, 1, 8, 9, 4, 5, 12, 13);
        q[i + 1] = __builtin_shufflevector(t[i], t[i + 2], 2, 3, 10, 11, 6, 7, 14, 15);
        q[i + 2] = __builtin_shufflevector(t[i + 1], t[i + 3], 0, 1, 8, 9, 4, 5, 12, 13);
        q[i + 3] = __builtin_shufflevector(t[i + 1], t[i + 3], 2, 3, 10, 11, 6, 7, 14, 15);
    }
VORN_UNROLL
    for (int i = 0; i < 4; ++i) {
        a[i] = __builtin_shufflevector(q[i], q[i + 4], 0, 1, 2, 3, 8, 9, 10, 11);
        a[i + 4] = __builtin_shufflevector(q[i], q[i + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    }
}

// Value j (of sixteen) of eight blocks, one block a lane: block t starts at
// blocks[t], and column j lands in columns[j].
VORN_INLINE void BlocksToColumns(const float* const* blocks, Vec8* columns)
{
VORN_NO_UNROLL
    for (int half = 0; half < 2; ++half) {
        Vec8 a[8];
VORN_UNROLL
        for (int t = 0; t < 8; ++t)
            a[t] = LoadVec8(blocks[t] + 8 * half);
        TransposeEight(a);
VORN_UNROLL
        for (int j = 0; j < 8; ++j)
            columns[8 * half + j] = a[j];
    }
}

// LastFourStagesToNatural with eight-float vectors, for instruction sets of sixteen
// registers: each row is done as two rows of eight blocks, and each of those in two
// passes of two stages over four values at a time (values j, j + 4, j + 8, j + 12, then
// 4k .. 4k + 3), so that a pass keeps eight vectors and six twiddles live instead of
// the whole tile. The same butterflies on each value as there, in another order.
template <bool kInverse, bool kFirstQuarter>
VORN_INLINE void LastFourStagesToNaturalByEights(const float* re, const float* im, unsigned long n,
                                                 const unsigned* reversed, const float* twiddles, float* outRe,
                                                 float* outIm)
{
    const unsigned long rows = n / 256;
    const unsigned long stride = n / 16;
    for (unsigned long u = 0; u < rows; ++u) {
        const float* tw = twiddles + 480 * u;
        const unsigned long base = reversed[16 * u];
VORN_NO_UNROLL
        for (int h = 0; h < 2; ++h) {
            Vec8 r[16], m[16];
            const float* blocksRe[8];
            const float* blocksIm[8];
            for (int t = 0; t < 8; ++t) {
                blocksRe[t] = re + 16 * u + stride * kReverseOfSixteen[8 * h + t];
                blocksIm[t] = im + 16 * u + stride * kReverseOfSixteen[8 * h + t];
            }
            BlocksToColumns(blocksRe, r);
            BlocksToColumns(blocksIm, m);
            const float* c = tw + 8 * h;
            const float* s = tw + 240 + 8 * h;
VORN_NO_UNROLL
            for (int j = 0; j < 4; ++j) {
                Vec8 x0r = r[j], x1r = r[j + 4], x2r = r[j + 8], x3r = r[j + 12];
                Vec8 x0i = m[j], x1i = m[j + 4], x2i = m[j + 8], x3i = m[j + 12];
                const Vec8 c0 = LoadVec8(c), s0 = LoadVec8(s);
                Butterfly<kInverse>(x0r, x0i, x2r, x2i, c0, s0);
                Butterfly<kInverse>(x1r, x1i, x3r, x3i, c0, s0);
                const Vec8 c1 = LoadVec8(c + 16), s1 = LoadVec8(s + 16);
                Butterfly<kInverse>(x0r, x0i, x1r, x1i, c1, s1);
                const Vec8 c2 = LoadVec8(c + 32), s2 = LoadVec8(s + 32);
                Butterfly<kInverse>(x2r, x2i, x3r, x3i, c2, s2);
                r[j] = x0r, r[j + 4] = x1r, r[j + 8] = x2r, r[j + 12] = x3r;
                m[j] = x0i, m[j + 4] = x1i, m[j + 8] = x2i, m[j + 12] = x3i;
            }
VORN_UNROLL
            for (int k = 0; k < 4; ++k) {
                const int j = 4 * k;
                Vec8 x0r = r[j], x1r = r[j + 1], x2r = r[j + 2], x3r = r[j + 3];
                Vec8 x0i = m[j], x1i = m[j + 1], x2i = m[j + 2], x3i = m[j + 3];
                const Vec8 c3 = LoadVec8(c + 16 * (3 + k)), s3 = LoadVec8(s + 16 * (3 + k));
                Butterfly<kInverse>(x0r, x0i, x2r, x2i, c3, s3);
                Butterfly<kInverse>(x1r, x1i, x3r, x3i, c3, s3);
                const Vec8 c7 = LoadVec8(c + 16 * (7 + 2 * k)), s7 = LoadVec8(s + 16 * (7 + 2 * k));
                Butterfly<kInverse>(x0r, x0i, x1r, x1i, c7, s7);
                float* outR = outRe + base + 8 * h;
                float* outI = outIm + base + 8 * h;
                StoreVec8(outR + kReverseOfSixteen[j] * stride, x0r);
                StoreVec8(outI + kReverseOfSixteen[j] * stride, x0i);
                if (kFirstQuarter)
                    continue;
                const Vec8 c8 = LoadVec8(c + 16 * (8 + 2 * k)), s8 = LoadVec8(s + 16 * (8 + 2 * k));
                Butterfly<kInverse>(x2r, x2i, x3r, x3i, c8, s8);
                StoreVec8(outR + kReverseOfSixteen[j + 1] * stride, x1r);
                StoreVec8(outI + kReverseOfSixteen[j + 1] * stride, x1i);
                StoreVec8(outR + kReverseOfSixteen[j + 2] * stride, x2r);
                StoreVec8(outI + kReverseOfSixteen[j + 2] * stride, x2i);
                StoreVec8(outR + kReverseOfSixteen[j + 3] * stride, x3r);
                StoreVec8(outI + kReverseOfSixteen[j + 3] * stride, x3i);
            }
        }
    }
}

// Stages' work to natural order for N of 256 points or more: all stages but the last
// four as there, then LastFourStagesToNatural (by eights where vectors are eight wide).
template <bool kInverse, bool kFirstQuarter, int kLanes = 8>
VORN_INLINE void StagesToNatural(float* re, float* im, unsigned long n, int bits, const float* wc, const float* ws,
                                 const unsigned* reversed, const float* twiddles, float* outRe, float* outIm)
{
    unsigned long half = n / 2;
    if (bits % 2 == 1) {
        FirstThreeStages<kInverse, kLanes>(re, im, n / 8, wc, ws);
        half /= 8;
    }
    for (; half > 8; half /= 4) {
        const unsigned long q = half / 2;
        if (q == 16) {
            QuartersOfSixteen<kInverse, false>(re, im, wc, ws, n / 64);
            continue;
        }
        for (unsigned long base = 0, g = 0; base < n; base += 4 * q, ++g)
            RadixFourQuarters<kInverse>(re + base, im + base, re + base + q, im + base + q, re + base + 2 * q,
                                        im + base + 2 * q, re + base + 3 * q, im + base + 3 * q, q, wc[g], ws[g],
                                        wc[2 * g], ws[2 * g], wc[2 * g + 1], ws[2 * g + 1]);
    }
    if constexpr (kLanes == 16)
        LastFourStagesToNatural<kInverse, kFirstQuarter>(re, im, n, reversed, twiddles, outRe, outIm);
    else
        LastFourStagesToNaturalByEights<kInverse, kFirstQuarter>(re, im, n, reversed, twiddles, outRe, outIm);
}

template <bool kInverse, bool kFirstQuarter>
void StagesToNaturalGeneric(float* re, float* im, unsigned long n, int bits, const float* wc, const float* ws,
                            const unsigned* reversed, const float* twiddles, float* outRe, float* outIm)
{
    StagesToNatural<kInverse, kFirstQuarter>(re, im, n, bits, wc, ws, reversed, twiddles, outRe, outIm);
}

template <bool kInverse, bool kFirstQuarter>
__attribute__((target("avx2"))) void StagesToNaturalAvx2(float* re, float* im, unsigned long n, int bits,
                                                          const float* wc, const float* ws, const unsigned* reversed,
                                                          const float* twiddles, float* outRe, float* outIm)
{
    StagesToNatural<kInverse, kFirstQuarter>(re, im, n, bits, wc, ws, reversed, twiddles, outRe, outIm);
}

// All butterfly stages, natural order in, bit-reversed order out, unscaled. Group g
// of every stage uses the twiddle at bitReverse[2g]. kLanes: the values a vector of
// the first pass and of the pass of quarters of four holds (the widest the instruction
// set has registers enough for).
// With firstRe (and firstIm) the last two stages give only the first quarter of the
// values (LastTwoStages with kFirstValues).
template <bool kInverse, int kLanes = 8>
VORN_INLINE void Stages(float* re, float* im, unsigned long n, int bits, const float* wc, const float* ws,
                        float* firstRe, float* firstIm)
{
    if (n < 4) {
        if (n == 2)
            FirstStage(re, im, 1);
        return;
    }
    unsigned long half = n / 2;
    if (bits % 2 == 1 && n / 8 >= kLanes) {
        FirstThreeStages<kInverse, kLanes>(re, im, n / 8, wc, ws);
        half /= 8;
    } else if (bits % 2 == 1) {
        FirstStage(re, im, half);
        half /= 2;
    }
    for (; half >= 4; half /= 4) {
        const unsigned long q = half / 2;
        if (kLanes == 16 && q == 16) {
            QuartersOfSixteen<kInverse, true>(re, im, wc, ws, n / 64);
            half /= 4;  // the pass over quarters of four is done too
            continue;
        }
        if (q == 4) {
            for (unsigned long g = QuartersOfFourSideBySide<kInverse, kLanes>(re, im, wc, ws, n / 16); g < n / 16; ++g)
                RadixFourQuartersOfFour<kInverse>(re + 16 * g, im + 16 * g, wc[g], ws[g], wc[2 * g], ws[2 * g],
                                                  wc[2 * g + 1], ws[2 * g + 1]);
            continue;
        }
        for (unsigned long base = 0, g = 0; base < n; base += 4 * q, ++g)
            RadixFourQuarters<kInverse>(re + base, im + base, re + base + q, im + base + q, re + base + 2 * q,
                                        im + base + 2 * q, re + base + 3 * q, im + base + 3 * q, q, wc[g], ws[g],
                                        wc[2 * g], ws[2 * g], wc[2 * g + 1], ws[2 * g + 1]);
    }
    if (firstRe)
        LastTwoStages<kInverse, true>(re, im, wc, ws, n / 4, firstRe, firstIm);
    else
        LastTwoStages<kInverse, false>(re, im, wc, ws, n / 4, nullptr, nullptr);
}

template <bool kInverse>
void StagesGeneric(float* re, float* im, unsigned long n, int bits, const float* wc, const float* ws,
                   float* firstRe, float* firstIm)
{
    Stages<kInverse>(re, im, n, bits, wc, ws, firstRe, firstIm);
}

// The same code for AVX2 (no FMA, so results do not depend on the machine).
template <bool kInverse>
__attribute__((target("avx2"))) void StagesAvx2(float* re, float* im, unsigned long n, int bits, const float* wc,
                                                 const float* ws, float* firstRe, float* firstIm)
{
    Stages<kInverse>(re, im, n, bits, wc, ws, firstRe, firstIm);
}

#if defined(__x86_64__)
// Once more for AVX-512: the longer passes run sixteen values at a time (the same
// operations on each value, never fused).
template <bool kInverse>
__attribute__((target("avx512f"))) void StagesAvx512(float* re, float* im, unsigned long n, int bits,
                                                      const float* wc, const float* ws, float* firstRe,
                                                      float* firstIm)
{
    Stages<kInverse, 16>(re, im, n, bits, wc, ws, firstRe, firstIm);
}

template <bool kInverse, bool kFirstQuarter>
__attribute__((target("avx512f"))) void StagesToNaturalAvx512(float* re, float* im, unsigned long n, int bits,
                                                               const float* wc, const float* ws,
                                                               const unsigned* reversed, const float* twiddles,
                                                               float* outRe, float* outIm)
{
    StagesToNatural<kInverse, kFirstQuarter, 16>(re, im, n, bits, wc, ws, reversed, twiddles, outRe, outIm);
}

const bool kProcessorHasAvx512 = __builtin_cpu_supports("avx512f");
#else
template <bool kInverse>
void StagesAvx512(float*, float*, unsigned long, int, const float*, const float*, float*, float*)
{
}

template <bool kInverse, bool kFirstQuarter>
void StagesToNaturalAvx512(float*, float*, unsigned long, int, const float*, const float*, const unsigned*,
                           const float*, float*, float*)
{
}

constexpr bool kProcessorHasAvx512 = false;
#endif

// Read once at start-up, so the audio threads never wait on a first-use guard.
const bool kProcessorHasAvx2 = __builtin_cpu_supports("avx2");

// The paths taken: the processor's, under the cap of LVectorPath.
inline bool HasAvx2()
{
    return kProcessorHasAvx2 && VectorPathAllowed(LVectorPath::kAvx2);
}

inline bool HasAvx512()
{
    return kProcessorHasAvx512 && VectorPathAllowed(LVectorPath::kAvx512);
}
} // namespace

LFFTFloat::LFFTFloat(unsigned long bitCount, Path path)
    : bits(static_cast<int>(bitCount)), n(1ul << bitCount), useAvx512(HasAvx512() && path == Path::kBest),
      useAvx2(HasAvx2() && path != Path::kBaseline)
{
    bitReverse.Allocate(n);
    for (unsigned long i = 0; i < n; ++i) {
        unsigned reversed = 0;
        for (int b = 0; b < bits; ++b)
            reversed |= ((i >> b) & 1u) << (bits - 1 - b);
        bitReverse[i] = reversed;
    }
    const unsigned long groups = n / 2 > 0 ? n / 2 : 1;
    groupCosine.Allocate(groups);
    groupSine.Allocate(groups);
    for (unsigned long g = 0; g < n / 2; ++g) {
        const double angle =
            2.0 * std::numbers::pi * static_cast<double>(bitReverse[2 * g]) / static_cast<double>(n);
        groupCosine[g] = static_cast<float>(std::cos(angle));
        groupSine[g] = static_cast<float>(std::sin(angle));
    }
    if (n < 256)
        return;
    const unsigned long rows = n / 256;
    lastTwiddles.Allocate(480 * rows);
    for (unsigned long u = 0; u < rows; ++u)
        for (int t = 0; t < 16; ++t) {
            // Block b's groups: b at half 8, 2b + h at half 4, 4b + h at 2, 8b + h at 1.
            const unsigned long b = u + rows * kReverseOfSixteen[t];
            int v = 0;
            for (unsigned long groups = 1; groups <= 8; groups *= 2)
                for (unsigned long h = 0; h < groups; ++h, ++v) {
                    lastTwiddles[480 * u + 16 * v + t] = groupCosine[groups * b + h];
                    lastTwiddles[480 * u + 240 + 16 * v + t] = groupSine[groups * b + h];
                }
        }
}

template <bool kInverse>
void LFFTFloat::Run(float* re, float* im, float* firstRe, float* firstIm) const
{
    if (useAvx512)
        StagesAvx512<kInverse>(re, im, n, bits, groupCosine.Data(), groupSine.Data(), firstRe, firstIm);
    else if (useAvx2)
        StagesAvx2<kInverse>(re, im, n, bits, groupCosine.Data(), groupSine.Data(), firstRe, firstIm);
    else
        StagesGeneric<kInverse>(re, im, n, bits, groupCosine.Data(), groupSine.Data(), firstRe, firstIm);
}

template <bool kInverse, bool kFirstQuarter>
void LFFTFloat::RunToNatural(float* re, float* im, float* outRe, float* outIm) const
{
    if (n < 256) {
        // Too few values for the rows of the natural-order pass: looked up one by one.
        Run<kInverse>(re, im, nullptr, nullptr);
        const unsigned long count = kFirstQuarter ? n / 4 : n;
        for (unsigned long k = 0; k < count; ++k) {
            outRe[k] = re[bitReverse[k]];
            outIm[k] = im[bitReverse[k]];
        }
        return;
    }
    const float* wc = groupCosine.Data();
    const float* ws = groupSine.Data();
    const float* twiddles = lastTwiddles.Data();
    if (useAvx512)
        StagesToNaturalAvx512<kInverse, kFirstQuarter>(re, im, n, bits, wc, ws, bitReverse.Data(), twiddles, outRe,
                                                       outIm);
    else if (useAvx2)
        StagesToNaturalAvx2<kInverse, kFirstQuarter>(re, im, n, bits, wc, ws, bitReverse.Data(), twiddles, outRe,
                                                     outIm);
    else
        StagesToNaturalGeneric<kInverse, kFirstQuarter>(re, im, n, bits, wc, ws, bitReverse.Data(), twiddles, outRe,
                                                        outIm);
}

void LFFTFloat::DoFFTToNatural(float* re, float* im, float* outRe, float* outIm) const
{
    RunToNatural<false, false>(re, im, outRe, outIm);
}

void LFFTFloat::DoInverseFFTFirstQuarterToNatural(float* re, float* im, float* outRe, float* outIm) const
{
    if (n >= 4)
        RunToNatural<true, true>(re, im, outRe, outIm);
}

void LFFTFloat::DoFFTToBitReversed(float* re, float* im) const
{
    Run<false>(re, im, nullptr, nullptr);
}

void LFFTFloat::DoInverseFFTToBitReversed(float* re, float* im) const
{
    Run<true>(re, im, nullptr, nullptr);
}

void LFFTFloat::DoInverseFFTFirstQuarter(float* re, float* im, float* firstRe, float* firstIm) const
{
    if (n >= 4)
        Run<true>(re, im, firstRe, firstIm);
}
