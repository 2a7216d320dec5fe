#include "LFFT.h"

#include <cmath>
#include <numbers>

namespace {
constexpr int kMinBlockBits = 3;

#define VORN_INLINE inline __attribute__((always_inline))

// The butterfly of every stage: u = b x w' (w' = conj(w) forward, w inverse);
// b = a - u; a = a + u. Two stages in a row on four quarters of a group are done in
// one pass (the same operations in the same order, so the results are the same as
// stage by stage, with half the trips through memory).
template <bool kInverse>
VORN_INLINE void Butterfly(double& ar, double& ai, double& br, double& bi, double wr, double ws)
{
    const double wi = kInverse ? ws : -ws;
    const double ur = br * wr - bi * wi;
    const double ui = br * wi + bi * wr;
    br = ar - ur;
    bi = ai - ui;
    ar = ar + ur;
    ai = ai + ui;
}

// The first stage alone (half N/2, one group, w = 1), for an odd number of stages.
VORN_INLINE void FirstStage(double* __restrict re, double* __restrict im, unsigned long half)
{
    double* __restrict bre = re + half;
    double* __restrict bim = im + half;
    for (unsigned long j = 0; j < half; ++j) {
        const double ar = re[j], ai = im[j], br = bre[j], bi = bim[j];
        re[j] = ar + br;
        im[j] = ai + bi;
        bre[j] = ar - br;
        bim[j] = ai - bi;
    }
}

// Stages of half 2q and q over one group of 4q values (group g of the first stage,
// groups 2g and 2g + 1 of the second); the quarters are passed apart so that the
// compiler knows they do not overlap.
template <bool kInverse>
VORN_INLINE void RadixFourQuarters(double* __restrict r0, double* __restrict i0, double* __restrict r1,
                                   double* __restrict i1, double* __restrict r2, double* __restrict i2,
                                   double* __restrict r3, double* __restrict i3, unsigned long q, double w1r,
                                   double w1s, double w2r, double w2s, double w3r, double w3s)
{
    for (unsigned long j = 0; j < q; ++j) {
        double x0r = r0[j], x0i = i0[j], x1r = r1[j], x1i = i1[j];
        double x2r = r2[j], x2i = i2[j], x3r = r3[j], x3i = i3[j];
        Butterfly<kInverse>(x0r, x0i, x2r, x2i, w1r, w1s);
        Butterfly<kInverse>(x1r, x1i, x3r, x3i, w1r, w1s);
        Butterfly<kInverse>(x0r, x0i, x1r, x1i, w2r, w2s);
        Butterfly<kInverse>(x2r, x2i, x3r, x3i, w3r, w3s);
        r0[j] = x0r, i0[j] = x0i, r1[j] = x1r, i1[j] = x1i;
        r2[j] = x2r, i2[j] = x2i, r3[j] = x3r, i3[j] = x3i;
    }
}

template <bool kInverse>
VORN_INLINE void RadixFourGroup(double* re, double* im, unsigned long q, double w1r, double w1s, double w2r,
                                double w2s, double w3r, double w3s)
{
    RadixFourQuarters<kInverse>(re, im, re + q, im + q, re + 2 * q, im + 2 * q, re + 3 * q, im + 3 * q, q, w1r, w1s,
                                w2r, w2s, w3r, w3s);
}

// The last two stages (halves 2 and 1), group by group, scaling on the way out.
template <bool kInverse>
VORN_INLINE void LastTwoStages(double* __restrict re, double* __restrict im, const double* __restrict wc,
                               const double* __restrict ws, unsigned long groups, double scale)
{
    for (unsigned long g = 0; g < groups; ++g) {
        double* r = re + 4 * g;
        double* m = im + 4 * g;
        double x0r = r[0], x0i = m[0], x1r = r[1], x1i = m[1];
        double x2r = r[2], x2i = m[2], x3r = r[3], x3i = m[3];
        Butterfly<kInverse>(x0r, x0i, x2r, x2i, wc[g], ws[g]);
        Butterfly<kInverse>(x1r, x1i, x3r, x3i, wc[g], ws[g]);
        Butterfly<kInverse>(x0r, x0i, x1r, x1i, wc[2 * g], ws[2 * g]);
        Butterfly<kInverse>(x2r, x2i, x3r, x3i, wc[2 * g + 1], ws[2 * g + 1]);
        if (!kInverse) {
            x0r *= scale, x0i *= scale, x1r *= scale, x1i *= scale;
            x2r *= scale, x2i *= scale, x3r *= scale, x3i *= scale;
        }
        r[0] = x0r, m[0] = x0i, r[1] = x1r, m[1] = x1i;
        r[2] = x2r, m[2] = x2i, r[3] = x3r, m[3] = x3i;
    }
}

// All butterfly stages, natural order in, bit-reversed order out; the forward
// transform is scaled by 1/N in the last pass. Group g of every stage uses the
// twiddle at bitReverse[2g] (wc, ws in group order).
template <bool kInverse>
VORN_INLINE void Stages(double* re, double* im, unsigned long n, int bits, const double* wc, const double* ws)
{
    const double scale = 1.0 / static_cast<double>(n);
    if (n < 4) {
        if (n == 2) {
            FirstStage(re, im, 1);
            if (!kInverse)
                re[0] *= scale, im[0] *= scale, re[1] *= scale, im[1] *= scale;
        }
        return;
    }
    unsigned long half = n / 2;
    if (bits % 2 == 1) {
        FirstStage(re, im, half);
        half /= 2;
    }
    for (; half >= 4; half /= 4) {
        const unsigned long q = half / 2;
        for (unsigned long base = 0, g = 0; base < n; base += 4 * q, ++g)
            RadixFourGroup<kInverse>(re + base, im + base, q, wc[g], ws[g], wc[2 * g], ws[2 * g], wc[2 * g + 1],
                                     ws[2 * g + 1]);
    }
    LastTwoStages<kInverse>(re, im, wc, ws, n / 4, scale);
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

// Read once at start-up, so the audio threads never wait on a first-use guard. Code
// that runs before this is set takes the baseline path, which gives the same results.
const bool kHasAvx2 = __builtin_cpu_supports("avx2");
} // namespace

LFFT::LFFT(unsigned long bitCount) : bits(static_cast<int>(bitCount)), n(1ul << bitCount)
{
    bitReverse.Allocate(n);
    cosine.Allocate(n);
    sine.Allocate(n);
    unsigned long pairs = 0;
    for (unsigned long i = 0; i < n; ++i) {
        unsigned reversed = 0;
        for (int b = 0; b < bits; ++b)
            reversed |= ((i >> b) & 1u) << (bits - 1 - b);
        bitReverse[i] = reversed;
        pairs += i < reversed;
        const double angle = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
        cosine[i] = std::cos(angle);
        sine[i] = std::sin(angle);
    }
    const unsigned long groups = n / 2;
    groupCosine.Allocate(groups);
    groupSine.Allocate(groups);
    for (unsigned long g = 0; g < groups; ++g) {
        groupCosine[g] = cosine[bitReverse[2 * g]];
        groupSine[g] = sine[bitReverse[2 * g]];
    }
    swapPairs.Allocate(2 * pairs);
    for (unsigned long i = 0, p = 0; i < n; ++i)
        if (i < bitReverse[i]) {
            swapPairs[p++] = static_cast<unsigned>(i);
            swapPairs[p++] = bitReverse[i];
        }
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
    // 1. Butterfly stages (3. with the forward scaling in the last pass).
    if (kHasAvx2)
        StagesAvx2<kInverse>(re, im, n, bits, groupCosine.Data(), groupSine.Data());
    else
        StagesGeneric<kInverse>(re, im, n, bits, groupCosine.Data(), groupSine.Data());
    // 2. Reorder into natural order.
    Reorder(re, im);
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
