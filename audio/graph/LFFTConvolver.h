#pragma once

#include "LAlignedArray.h"
#include "LFFT.h"

#include <memory>

// Convolution of interleaved integer channels with one real FIR kernel by overlap-save
// over large transforms, for callers that already hold the kernel's length of history
// in front of the samples they filter. Two channels share each complex transform, one
// in the real part and one in the imaginary part: the kernel is real, so the two come
// back apart. The spectra stay in the transform's bit-reversed order, which saves the
// reordering both ways.
class LFFTConvolver {
public:
    // Takes tapCount taps for transforms of 2^bits points; false (and no kernel) when
    // there are no taps or they do not fit into one transform.
    bool SetKernel(const double* taps, int tapCount, int bits);
    int GetTapCount() const { return tapCount; }
    // Output frames per transform and channel pair.
    int GetHop() const { return hop; }

    // out[f K + c] = the sum over t of taps[t] x in[(f - t) K + c], truncated toward zero
    // (NaN gives 0, the 32-bit range holds), for f < frames and c < K = channels. The
    // tapCount - 1 frames before in are read as history. Feeder thread: no allocation.
    void Apply(int* out, const int* in, int frames, int channels);

private:
    void LoadPair(const int* in, int frames, int channels, int c);
    void StorePair(int* out, int frames, int channels, int c) const;

    const LFFT* fft = nullptr;     // shared, or ownFft for sizes beyond the shared ones
    std::unique_ptr<LFFT> ownFft;
    LAlignedArray<double> kernelRe, kernelIm;  // the kernel's spectrum / N, bit-reversed order
    LAlignedArray<double> workRe, workIm;
    int tapCount = 0;
    int hop = 0;
};
