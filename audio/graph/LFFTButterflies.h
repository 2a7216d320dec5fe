#pragma once

// The butterflies shared by the double- and single-precision transforms (LFFT,
// LFFTFloat), inlined into each one's loops so that they vectorise there.

// u = b x w' (w' = conj(w) forward, w inverse); b = a - u; a = a + u. Products and
// sums are never fused, also where built for processors that could fuse them, so that
// every path and machine gives the same values.
template <bool kInverse, class T>
[[gnu::always_inline]] inline void Twiddled(const T& br, const T& bi, const T& wr, const T& ws, T& ur, T& ui)
{
#if defined(__clang__)
#pragma clang fp contract(off)
#endif
    const T wi = kInverse ? ws : -ws;
    ur = br * wr - bi * wi;
    ui = br * wi + bi * wr;
}

template <bool kInverse, class T>
[[gnu::always_inline]] inline void Butterfly(T& ar, T& ai, T& br, T& bi, const T& wr, const T& ws)
{
    T ur, ui;
    Twiddled<kInverse>(br, bi, wr, ws, ur, ui);
    br = ar - ur;
    bi = ai - ui;
    ar = ar + ur;
    ai = ai + ui;
}

// Butterfly's a alone, for a caller that never reads its b.
template <bool kInverse, class T>
[[gnu::always_inline]] inline void ButterflySum(T& ar, T& ai, const T& br, const T& bi, const T& wr, const T& ws)
{
    T ur, ui;
    Twiddled<kInverse>(br, bi, wr, ws, ur, ui);
    ar = ar + ur;
    ai = ai + ui;
}

// A butterfly of the first stage (w = 1) on values in registers: b = a - b; a = a + b.
template <class T>
[[gnu::always_inline]] inline void FirstButterfly(T& ar, T& ai, T& br, T& bi)
{
    const T sr = ar + br, si = ai + bi;
    br = ar - br;
    bi = ai - bi;
    ar = sr;
    ai = si;
}

// The first stage alone (half N/2, one group, w = 1), for an odd number of stages.
template <class T>
[[gnu::always_inline]] inline void FirstStage(T* __restrict re, T* __restrict im, unsigned long half)
{
    T* __restrict bre = re + half;
    T* __restrict bim = im + half;
    for (unsigned long j = 0; j < half; ++j) {
        const T ar = re[j], ai = im[j], br = bre[j], bi = bim[j];
        re[j] = ar + br;
        im[j] = ai + bi;
        bre[j] = ar - br;
        bim[j] = ai - bi;
    }
}

// The butterflies of two stages in a row on the four quarters of a group: the first
// stage's twiddle w1 on quarters 0/2 and 1/3, then w2 on quarters 0/1 and w3 on 2/3.
template <bool kInverse, class T>
[[gnu::always_inline]] inline void RadixFourButterflies(T& x0r, T& x0i, T& x1r, T& x1i, T& x2r, T& x2i, T& x3r,
                                                        T& x3i, const T& w1r, const T& w1s, const T& w2r,
                                                        const T& w2s, const T& w3r, const T& w3s)
{
    Butterfly<kInverse>(x0r, x0i, x2r, x2i, w1r, w1s);
    Butterfly<kInverse>(x1r, x1i, x3r, x3i, w1r, w1s);
    Butterfly<kInverse>(x0r, x0i, x1r, x1i, w2r, w2s);
    Butterfly<kInverse>(x2r, x2i, x3r, x3i, w3r, w3s);
}

// RadixFourButterflies' x0 alone.
template <bool kInverse, class T>
[[gnu::always_inline]] inline void RadixFourFirstOutput(T& x0r, T& x0i, const T& x1r, const T& x1i, const T& x2r,
                                                        const T& x2i, const T& x3r, const T& x3i, const T& w1r,
                                                        const T& w1s, const T& w2r, const T& w2s)
{
    ButterflySum<kInverse>(x0r, x0i, x2r, x2i, w1r, w1s);
    T y1r = x1r, y1i = x1i;
    ButterflySum<kInverse>(y1r, y1i, x3r, x3i, w1r, w1s);
    ButterflySum<kInverse>(x0r, x0i, y1r, y1i, w2r, w2s);
}

// Stages of half 2q and q over one group of 4q values (group g of the first stage,
// groups 2g and 2g + 1 of the second) in one pass: the same operations in the same
// order as stage by stage, with half the trips through memory. The quarters are
// passed apart so that the compiler knows they do not overlap.
template <bool kInverse, class T>
[[gnu::always_inline]] inline void RadixFourQuarters(T* __restrict r0, T* __restrict i0, T* __restrict r1,
                                                     T* __restrict i1, T* __restrict r2, T* __restrict i2,
                                                     T* __restrict r3, T* __restrict i3, unsigned long q, T w1r,
                                                     T w1s, T w2r, T w2s, T w3r, T w3s)
{
    for (unsigned long j = 0; j < q; ++j) {
        T x0r = r0[j], x0i = i0[j], x1r = r1[j], x1i = i1[j];
        T x2r = r2[j], x2i = i2[j], x3r = r3[j], x3i = i3[j];
        RadixFourButterflies<kInverse>(x0r, x0i, x1r, x1i, x2r, x2i, x3r, x3i, w1r, w1s, w2r, w2s, w3r, w3s);
        r0[j] = x0r, i0[j] = x0i, r1[j] = x1r, i1[j] = x1i;
        r2[j] = x2r, i2[j] = x2i, r3[j] = x3r, i3[j] = x3i;
    }
}
