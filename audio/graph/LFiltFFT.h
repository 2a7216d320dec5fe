#pragma once

#include "LAlignedArray.h"
#include "LFFT.h"

#include <memory>

// A long FIR filter for one channel with no added latency: the first block of B taps
// is convolved directly, the later blocks by partitioned FFT convolution
// (overlap-save). Set the order, then SetBlkSize, then SetCoeff; ApplyFilter then
// continues one stream across calls. A filter of at most B taps is all direct part.
class LFiltFFT {
public:
    LFiltFFT() = default;

    // The number of taps minus 1; set before SetBlkSize.
    void SetOrder(int taps) { order = taps; }
    int GetOrder() const { return order; }
    unsigned long GetBlockSize() const { return blockSize; }
    int GetBlockCount() const { return blockCount; }

    // Sets up blocks, history and the 2B-point FFT for the order. B is a power of two
    // (anything else is taken down to one); the stream starts anew.
    LFiltFFT& SetBlkSize(unsigned long blockSize);
    // Loads taps 0..last (taps past the order are ignored). Each call replaces the
    // taps of the one before.
    void SetCoeff(const double* taps, unsigned long last);
    // Filters count samples taken stride apart from in, writing the results at the
    // same places of out (out may be in). Runs on the feeder thread: no allocation.
    void ApplyFilter(int* out, const int* in, int count, int stride);

private:
    // Real and imaginary arrays of 2B values each.
    struct Block {
        double* re;
        double* im;
    };

    void FilterSample(int* out, int x);
    void FinishBlock();
    void AccumulateLaterBlocks(Block& result) const;
    void CompleteByConjugateSymmetry(Block& result) const;

    std::unique_ptr<Block[]> coefficients;  // block 0: taps as they are; m >= 1: spectra
    LAlignedArray<double> coefficientStore;
    LAlignedArray<double> directTaps;       // block 0's taps in reverse order
    std::unique_ptr<Block[]> history;       // [previous block | current block], or its spectrum
    LAlignedArray<double> historyStore;
    int current = 0;
    int position = 0;
    int historyMask = 0;
    std::unique_ptr<LFFT> fft;
    int order = 0;
    unsigned long blockSize = 0;
    int blockCount = 0;
};
