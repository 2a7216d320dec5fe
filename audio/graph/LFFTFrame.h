#pragma once

#include "LAlignedArray.h"

class LFFTWindow;

// One analysis frame: real and imaginary arrays of N values. The n passed to each
// operation is at most N (and at most the window's size).
class LFFTFrame {
public:
    explicit LFFTFrame(unsigned long n) : re(n), im(n) {}

    double* Re() { return re.Data(); }
    double* Im() { return im.Data(); }
    const double* Re() const { return re.Data(); }
    const double* Im() const { return im.Data(); }
    unsigned long GetSize() const { return re.Size(); }

    // re[i] = samples[channel + i x channels] x window[i]; im cleared.
    void LoadRealSamples(const int* samples, unsigned long n, const LFFTWindow& window, unsigned char channels,
                         unsigned char channel);
    // re[i] = values[i] x window[i]; im cleared.
    void LoadRealSamples(const double* values, unsigned long n, const LFFTWindow& window);
    // Swaps the two halves of the real array (a circular shift by n/2).
    void ShiftHalf(unsigned long n);
    // Makes bins n/2+1 .. n-1 the conjugates of bins n/2-1 .. 1: the spectrum of a
    // real signal. Bins 0 and n/2 are kept.
    void MirrorTopHalf(unsigned long n);

private:
    LAlignedArray<double> re;
    LAlignedArray<double> im;
};
