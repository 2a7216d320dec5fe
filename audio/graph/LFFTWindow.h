#pragma once

#include "LAlignedArray.h"

// A window of N values applied when a frame is loaded. The window classes differ
// only in how their constructor fills the values.
class LFFTWindow {
public:
    unsigned long GetSize() const { return values.Size(); }
    const double* GetValues() const { return values.Data(); }
    double operator[](unsigned long i) const { return values[i]; }

protected:
    explicit LFFTWindow(unsigned long n) : values(n) {}

    LAlignedArray<double> values;
};

// cos(pi i / (n - 1) - pi / 2): a sine arch from 0 to 1 and back to 0.
class LCosineWindow : public LFFTWindow {
public:
    explicit LCosineWindow(unsigned long n);
};

// 0.54 - 0.46 cos(2 pi i / n), the periodic form (w[0] = 0.08).
class LHammingWindow : public LFFTWindow {
public:
    explicit LHammingWindow(unsigned long n);
};

// 0.5 (1 - cos(2 pi i / n)), the periodic form.
class LHanningWindow : public LFFTWindow {
public:
    explicit LHanningWindow(unsigned long n);
};

// All ones.
class LRectangularWindow : public LFFTWindow {
public:
    explicit LRectangularWindow(unsigned long n);
};
