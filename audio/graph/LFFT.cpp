#include "LFFT.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace {
constexpr int kMinBlockBits = 3;

// One butterfly group of the forward (conj(w)) or inverse (w) transform:
// u = b x w'; b = a - u; a = a + u.
template <bool kInverse>
inline void ButterflyGroup(double* __restrict ar, double* __restrict ai, double* __restrict br,
                           double* __restrict bi, unsigned long half, double wr, double ws)
{
    const double wi = kInverse ? ws : -ws;
    for (unsigned long j = 0; j < half; ++j) {
        const double ur = br[j] * wr - bi[j] * wi;
        const double ui = br[j] * wi + bi[j] * wr;
        br[j] = ar[j] - ur;
        bi[j] = ai[j] - ui;
        ar[j] += ur;
        ai[j] += ui;
    }
}

// The last stage (groups of 2): one twiddle per pair.
template <bool kInverse>
inline void LastStage(double* __restrict re, double* __restrict im, const double* __restrict wcos,
                      const double* __restrict wsin, unsigned long groups)
{
    for (unsigned long g = 0; g < groups; ++g) {
        const double wr = wcos[g];
        const double wi = kInverse ? wsin[g] : -wsin[g];
        const double br = re[2 * g + 1];
        const double bi = im[2 * g + 1];
        const double ur = br * wr - bi * wi;
        const double ui = br * wi + bi * wr;
        const double ar = re[2 * g];
        const double ai = im[2 * g];
        re[2 * g + 1] = ar - ur;
        im[2 * g + 1] = ai - ui;
        re[2 * g] = ar + ur;
        im[2 * g] = ai + ui;
    }
}
} // namespace

LFFT::LFFT(unsigned long bitCount) : bits(static_cast<int>(bitCount)), n(1ul << bitCount)
{
    bitReverse.Allocate(n);
    cosine.Allocate(n);
    sine.Allocate(n);
    for (unsigned long i = 0; i < n; ++i) {
        unsigned reversed = 0;
        for (int b = 0; b < bits; ++b)
            reversed |= ((i >> b) & 1u) << (bits - 1 - b);
        bitReverse[i] = reversed;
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
    // 1. Butterfly stages, natural order in, bit-reversed order out.
    ButterflyStages<kInverse>(re, im);
    // 2. Reorder into natural order, 3. scaling the forward transform by 1/N on the way.
    ReorderAndScale(re, im, kInverse ? 1.0 : 1.0 / static_cast<double>(n));
}

template <bool kInverse>
void LFFT::ButterflyStages(double* re, double* im) const
{
    // Group g of every stage uses the twiddle at bitReverse[2g].
    for (unsigned long half = n / 2; half >= 2; half /= 2) {
        const unsigned long span = 2 * half;
        for (unsigned long base = 0, g = 0; base < n; base += span, ++g)
            ButterflyGroup<kInverse>(re + base, im + base, re + base + half, im + base + half, half,
                                     groupCosine[g], groupSine[g]);
    }
    if (n >= 2)
        LastStage<kInverse>(re, im, groupCosine.Data(), groupSine.Data(), n / 2);
}

void LFFT::ReorderAndScale(double* re, double* im, double scale) const
{
    for (unsigned long i = 0; i < n; ++i) {
        const unsigned long j = bitReverse[i];
        if (i < j) {
            const double r = re[i];
            const double m = im[i];
            re[i] = re[j] * scale;
            im[i] = im[j] * scale;
            re[j] = r * scale;
            im[j] = m * scale;
        } else if (i == j) {
            re[i] *= scale;
            im[i] *= scale;
        }
    }
}
