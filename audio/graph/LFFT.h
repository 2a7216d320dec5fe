#pragma once

#include "LAlignedArray.h"

// A radix-2 complex FFT of 2^bits points, in place on separate real and imaginary
// arrays. The forward transform is scaled by 1/N; the inverse is not, so forward
// then inverse returns the input. Results are in natural order.
class LFFT {
public:
    explicit LFFT(unsigned long bits);

    // The smallest b >= 3 with 2^b >= length - length / 4: the FFT size for a block
    // of samples (4096 -> 12, 1000 -> 10, 5 -> 3).
    static int GetBits(unsigned long length);

    // One transform of 2^bits points (bits up to kSharedMaxBits) for every caller,
    // made at the first call and kept: its tables are only read, so stages that are
    // rebuilt often (an equaliser at each change of its curve) neither remake them nor
    // allocate and touch their memory again. Not for audio threads: the first call of a
    // size builds it under a lock. Null for bits outside 0..kSharedMaxBits: a transform
    // of another size would write past the caller's arrays or read short of them.
    static constexpr int kSharedMaxBits = 16;
    static const LFFT* Shared(int bits);

    // X[k] = (1/N) sum x[n] e^(-2 pi i n k / N). The arrays hold at least N values.
    // The transforms run on audio threads: no allocation, no locks.
    void DoFFT(double* re, double* im) const;
    void DoFFTNoOpt(double* re, double* im) const;
    // x[n] = sum X[k] e^(+2 pi i n k / N), unscaled.
    void DoInverseFFT(double* re, double* im) const;

    // For convolution, where the order of the bins does not matter: the forward
    // transform unscaled and left in bit-reversed order (bin k at bitReverse[k]), and
    // its inverse from that order back to natural order, so that
    // DoInverseFFTFromBitReversed(DoFFTToBitReversed(x)) = N x. Both skip the reordering.
    void DoFFTToBitReversed(double* re, double* im) const;
    void DoInverseFFTFromBitReversed(double* re, double* im) const;
    // The unscaled inverse from natural order, left in bit-reversed order (value n at
    // bitReverse[n]): for callers that read only a few of the values.
    void DoInverseFFTToBitReversed(double* re, double* im) const;

    // Entry i: i with its lowest bits-many bits reversed; bin k of the bit-reversed
    // order lies at entry k.
    const unsigned* GetBitReverse() const { return bitReverse.Data(); }

    int GetBitCount() const { return bits; }
    unsigned long GetSize() const { return n; }

private:
    template <bool kInverse>
    void Transform(double* re, double* im) const;
    void Reorder(double* re, double* im) const;

    int bits;
    unsigned long n;
    LAlignedArray<unsigned> bitReverse;  // i with its lowest bits-many bits reversed
    // The twiddle of butterfly group g, the same at every stage: cos and sin of
    // 2 pi k / N at k = bitReverse[2g], in group order so the stages read them in
    // sequence.
    LAlignedArray<double> groupCosine;
    LAlignedArray<double> groupSine;
    // The pairs (i, bitReverse[i]) with i < bitReverse[i]: the swaps of the reordering.
    LAlignedArray<unsigned> swapPairs;
};
