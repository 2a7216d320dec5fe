#pragma once

#include "LSoundProcess.h"

// A magnitude curve over the bins of a 4096-point transform, handed to the FFT
// equaliser stage. The band and visual equalisers fill it and open it at once; it
// has no parameters or presets of its own.
class LSPEq : public LSoundProcess {
public:
    static constexpr int kTransformPoints = 4096;
    static constexpr int kCurvePoints = kTransformPoints / 2 + 1;  // 2049
    static constexpr double kUnityPercent = 100.0;

    // Entry k is the gain at k x rate / 4096 Hz as a linear factor times 100.
    double curve[kCurvePoints];

    LSPEq();

    // A new FFT equaliser stage over upstream.
    LSoundSource OpenSource(LSoundSource& upstream) override;

    // The curve's percent value for a level in decibels, held within +-200 dB so
    // that a hostile level never gives an infinite or zero-divided kernel.
    static double PercentFromDecibels(double dB);
};
