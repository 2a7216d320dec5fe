#pragma once

#include "LAlignedArray.h"

// A radix-2 complex FFT of 2^bits points in single precision, in place on separate
// real and imaginary arrays, for callers that read only some of the bins (or values)
// and can look them up in bit-reversed order: half the memory traffic of LFFT and
// twice the values per vector. Runs on audio threads: no allocation, no locks.
class LFFTFloat {
public:
    // The instruction set the stages use: the best the processor has, or at most the
    // one named (tests compare them; each gives the same values on any machine).
    enum class Path { kBest, kAvx2, kBaseline };
    explicit LFFTFloat(unsigned long bits, Path path = Path::kBest);

    // Z[k] = sum z[n] e^(-2 pi i n k / N), unscaled, left in bit-reversed order (bin k
    // at GetBitReverse()[k]).
    void DoFFTToBitReversed(float* re, float* im) const;
    // z[n] = sum Z[k] e^(+2 pi i n k / N) from natural order, unscaled, left in
    // bit-reversed order (value n at GetBitReverse()[n]).
    void DoInverseFFTToBitReversed(float* re, float* im) const;
    // The same for a caller that reads only values 0 .. N/4 - 1, a quarter of the work of
    // the last two stages: value n (the same number as DoInverseFFTToBitReversed gives)
    // at firstRe[GetBitReverse()[n] / 4], firstIm likewise (N/4 entries each); re and im
    // are left as scratch. Nothing for N < 4.
    void DoInverseFFTFirstQuarter(float* re, float* im, float* firstRe, float* firstIm) const;
    // DoFFTToBitReversed's values in natural order (bin k at outRe[k], outIm[k]; N
    // entries each), put in place by the last pass instead of a pass of their own; re
    // and im are left as scratch.
    void DoFFTToNatural(float* re, float* im, float* outRe, float* outIm) const;
    // DoInverseFFTFirstQuarter's values in natural order (value n at outRe[n], outIm[n]
    // for n = 0 .. N/4 - 1); re and im are left as scratch. Nothing for N < 4.
    void DoInverseFFTFirstQuarterToNatural(float* re, float* im, float* outRe, float* outIm) const;

    const unsigned* GetBitReverse() const { return bitReverse.Data(); }
    int GetBitCount() const { return bits; }
    unsigned long GetSize() const { return n; }

private:
    // firstRe null: all values, else the first quarter as DoInverseFFTFirstQuarter.
    template <bool kInverse>
    void Run(float* re, float* im, float* firstRe, float* firstIm) const;
    // outRe and outIm receive natural order: all values, or with kFirstQuarter the
    // first quarter of them.
    template <bool kInverse, bool kFirstQuarter>
    void RunToNatural(float* re, float* im, float* outRe, float* outIm) const;

    int bits;
    unsigned long n;
    bool useAvx512;
    bool useAvx2;
    LAlignedArray<unsigned> bitReverse;
    // cos and sin of 2 pi k / N at k = bitReverse[2g] for butterfly group g (the same
    // at every stage), rounded from double.
    LAlignedArray<float> groupCosine;
    LAlignedArray<float> groupSine;
    // For the pass that makes the last four stages in natural order (N of 256 points
    // or more): per row of sixteen blocks of sixteen values, the twiddles of each
    // block side by side (its group of the stage of half 8, its two of half 4, four of
    // half 2 and eight of half 1), 15 vectors of cosines, then 15 of sines.
    LAlignedArray<float> lastTwiddles;
};
