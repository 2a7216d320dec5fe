#pragma once

// Spectral helpers of the phase vocoder (LSRCPhaseVoc). Feeder thread: no allocation.

#include "LdB.h"

#include <cmath>

// Bins 1 .. count - 2 that are local maxima of the magnitudes (a flat top counts at
// its right end) and lie above threshold relative to the largest magnitude, in
// rising order. peaks holds at least count entries.
void FindPeaks(const double* magnitudes, int count, int* peaks, int& peakCount, LdB<signed char> threshold);

// Phases made continuous along frequency: every jump above pi between neighbours
// takes 2 pi off all that follow, every jump below -pi adds 2 pi. The two arrays are
// distinct.
void UnwrapPhase(const double* phases, double* unwrapped, int count);

// Fast forms of the library functions the vocoder calls for every bin of every frame.
// Inline, so that the loops over the bins can run them side by side. Products and
// sums are never fused, also where the loops are built for processors that could fuse
// them, so that every machine gives the same values.
#if defined(__clang__)
#define VORN_NO_FUSED_MULTIPLY_ADD _Pragma("clang fp contract(off)")
#else
#define VORN_NO_FUSED_MULTIPLY_ADD
#endif

// Rounds to the nearest whole number (ties to even) for |x| < 2^51 without a library
// call: adding 1.5 x 2^52 leaves no fraction bits.
inline double RoundToWhole(double x)
{
    VORN_NO_FUSED_MULTIPLY_ADD
    constexpr double kShifter = 6755399441055744.0;
    return (x + kShifter) - kShifter;
}

constexpr double kTanEighthTurn = 0.41421356237309503;  // tan(pi / 8)

// atan(y) for |y| <= tan(pi / 8): its Taylor series to y^21 (next term below 1e-10).
inline double AtanSmall(double y)
{
    VORN_NO_FUSED_MULTIPLY_ADD
    const double y2 = y * y;
    double p = 1.0 / 21;
    p = p * y2 - 1.0 / 19;
    p = p * y2 + 1.0 / 17;
    p = p * y2 - 1.0 / 15;
    p = p * y2 + 1.0 / 13;
    p = p * y2 - 1.0 / 11;
    p = p * y2 + 1.0 / 9;
    p = p * y2 - 1.0 / 7;
    p = p * y2 + 1.0 / 5;
    p = p * y2 - 1.0 / 3;
    p = p * y2 + 1.0;
    return y * p;
}

// atan2(y, x) to within 1e-9 rad; atan2(0, 0) is 0.
inline double PhaseAngle(double y, double x)
{
    VORN_NO_FUSED_MULTIPLY_ADD
    // Written without early exits, so that loops over the bins vectorise.
    const double ax = std::fabs(x);
    const double ay = std::fabs(y);
    const double big = ax > ay ? ax : ay;
    const double small = ax > ay ? ay : ax;
    // atan of the ratio in [0, 1], split at tan(pi / 8) so the series converges fast.
    const double t = big > 0 ? small / (big > 0 ? big : 1) : 0;
    const bool upper = t > kTanEighthTurn;
    const double reduced = upper ? (t - 1) / (t + 1) : t;
    double angle = AtanSmall(reduced) + (upper ? M_PI / 4 : 0);
    angle = ay > ax ? M_PI / 2 - angle : angle;
    angle = x < 0 ? M_PI - angle : angle;
    return y < 0 ? -angle : angle;
}

// sin and cos of any angle to within 1e-10.
inline void SineCosine(double angle, double& sine, double& cosine)
{
    VORN_NO_FUSED_MULTIPLY_ADD
    // angle = k pi/2 + r with |r| <= pi/4; pi/2 in two parts keeps r exact for the
    // phases a vocoder accumulates.
    constexpr double kHalfPiHigh = 1.5707963267341256;
    constexpr double kHalfPiLow = 6.077100506506192e-11;
    const double k = RoundToWhole(angle * (2 / M_PI));
    const double r = (angle - k * kHalfPiHigh) - k * kHalfPiLow;
    const double r2 = r * r;
    // Taylor series to r^11 and r^12: below 1e-10 for |r| <= pi/4.
    double s = -1.0 / 39916800.0;
    s = s * r2 + 1.0 / 362880.0;
    s = s * r2 - 1.0 / 5040.0;
    s = s * r2 + 1.0 / 120.0;
    s = s * r2 - 1.0 / 6.0;
    s = r + r * r2 * s;
    double c = 1.0 / 479001600.0;
    c = c * r2 - 1.0 / 3628800.0;
    c = c * r2 + 1.0 / 40320.0;
    c = c * r2 - 1.0 / 720.0;
    c = c * r2 + 1.0 / 24.0;
    c = c * r2 - 0.5;
    c = 1 + r2 * c;
    const long quadrant = static_cast<long>(k) & 3;
    sine = quadrant == 0 ? s : quadrant == 1 ? c : quadrant == 2 ? -s : -c;
    cosine = quadrant == 0 ? c : quadrant == 1 ? -s : quadrant == 2 ? -c : s;
}

// The principal argument: x brought into [-pi, pi] by whole turns.
inline double PrincipalArgument(double x)
{
    VORN_NO_FUSED_MULTIPLY_ADD
    constexpr double kTurn = 2 * M_PI;
    constexpr double kTurnsPerRadian = 1 / kTurn;
    return x - kTurn * RoundToWhole(x * kTurnsPerRadian);
}

// The vocoder's loops over all bins. Each runs with AVX-512 or AVX2 where the processor
// has it (without fused multiply-add, so every machine gives the same values).

// magnitude = |re + i im| and phase = its angle.
void RectangularToPolar(const double* re, const double* im, double* magnitude, double* phase, int count);
// re + i im = level x e^(i angle).
void PolarToRectangular(const double* level, const double* angle, double* re, double* im, int count);
// Two real frames a and b transformed together as a + ib, the result Z left in
// bit-reversed order (bin k at reversed[k]) and unscaled: A[k] = (Z[k] + conj Z[N-k])
// x scale and B[k] = (Z[k] - conj Z[N-k]) x scale / i, for bins 0 .. N/2.
void SplitPairSpectra(const double* re, const double* im, const unsigned* reversed, int n, double scale, double* aRe,
                      double* aIm, double* bRe, double* bIm);
// The instantaneous frequency (radians per frame) of bins 0 .. count - 1 of an N-point
// frame from their phases now and hop frames before.
void InstantaneousFrequencies(const double* phase, const double* previous, double* frequency, int count, int n,
                              int hop);
