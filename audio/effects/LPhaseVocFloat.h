#pragma once

// Single-precision forms of the vocoder's per-bin analysis (LSRCPhaseVoc), for the
// values that come from its single-precision transform: their accuracy is that of the
// transform's rounding (about 1e-7 relative), which shorter series and twice the
// values per vector match. The phases carried from frame to frame stay in double.
// Feeder thread: no allocation.

#include "LPhaseVocAnalysis.h"

#include <cmath>

// atan(y) for |y| <= tan(pi / 8): its Taylor series to y^15 (next term below 2e-8).
inline float AtanSmallFloat(float y)
{
    return AtanTaylor<float, 15>(y);
}

// atan2(y, x) to within 1e-6 rad; atan2(0, 0) is 0.
inline float PhaseAngleFloat(float y, float x)
{
    return PhaseAngleOf<float, AtanSmallFloat>(y, x);
}

// sin and cos of any angle to within 1.2e-7: reduced in double, the series (to r^9 and
// r^10, next terms below 2e-9) in single precision.
inline void SineCosineFloat(double angle, float& sine, float& cosine)
{
    SineCosineTaylor<float, 9>(angle, sine, cosine);
}

// re + i im = level x e^(i angle) through SineCosineFloat, for spectra bound for the
// single-precision transform, whose rounding is as coarse.
void PolarToRectangularFloat(const double* level, const double* angle, double* re, double* im, int count);

// From the single-precision transform of a windowed frame x (real part) and the same
// frame under the time-weighted window t (imaginary part), in natural order and
// unscaled as LFFTFloat::DoFFTToNatural leaves it, to what the analysis reads of bins
// 0 .. count - 1 (count <= N/2 + 1), with X = scale x the spectrum of x and T the same
// of t: the magnitude and phase of X, and the running sums over the bins below k
// (k = 0 .. count) of |X|^2 and of Re X Re T + Im X Im T, from which the centre of
// gravity of any run of bins takes two differences. The per-bin values are single
// precision, the sums double; the magnitudes are given in both (singleMagnitude, for
// the peak search). scale is a power of two. The per-bin loops run in whole vectors
// when count is one more than a multiple of 16 (N/2 + 1 for N of 32 points or more).
void SplitToPolar(const float* naturalRe, const float* naturalIm, int n, float scale, int count, double* magnitude,
                  float* singleMagnitude, double* phase, double* energyBelow, double* crossBelow);
