#pragma once

// Spectral helpers of the phase vocoder (LSRCPhaseVoc). Feeder thread: no allocation.

#include "LdB.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>

// Bins 1 .. count - 2 that are local maxima of the magnitudes (a flat top counts at
// its right end) and lie above threshold relative to the largest magnitude, in
// rising order. peaks holds at least count entries.
void FindPeaks(const double* magnitudes, int count, int* peaks, int& peakCount, LdB<signed char> threshold);
// The same from magnitudes in single precision, twice the bins per vector: the peaks
// their doubles give.
void FindPeaks(const float* magnitudes, int count, int* peaks, int& peakCount, LdB<signed char> threshold);

// Phases made continuous along frequency: every jump above pi + kSignFlipToleranceRadians
// between neighbours takes 2 pi off all that follow, every jump below
// -pi + kSignFlipToleranceRadians adds 2 pi. The cut sits a little past pi because the
// sidelobes of a windowed tone lie a half turn from their neighbours, give or take
// rounding and the tone's faint mirror image: cut at pi exactly, such a jump came out
// as +pi in one frame and -pi in the next, and the scaled phase locking turned that
// into a phase flutter of the tone at every hop. The two arrays are distinct.
constexpr double kSignFlipToleranceRadians = 0.1;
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

// Loop hints only Clang takes (other compilers choose the vector steps themselves),
// and the bracket that keeps builds that do not vectorise (sanitizers, -O1) quiet when a
// hint is left unused.
#if defined(__clang__)
#define VORN_MASKED_TAIL _Pragma("clang loop vectorize_predicate(enable)")
#define VORN_SIXTEEN_WIDE _Pragma("clang loop vectorize_width(16)")
#define VORN_LOOP_HINTS_BEGIN _Pragma("clang diagnostic push") _Pragma("clang diagnostic ignored \"-Wpass-failed\"")
#define VORN_LOOP_HINTS_END _Pragma("clang diagnostic pop")
#else
#define VORN_MASKED_TAIL
#define VORN_SIXTEEN_WIDE
#define VORN_LOOP_HINTS_BEGIN
#define VORN_LOOP_HINTS_END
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

// atan(y) by its Taylor series to y^kHighestPower (odd), in Horner form from the
// highest term down.
template <class T, int kHighestPower>
inline T AtanTaylor(T y)
{
    VORN_NO_FUSED_MULTIPLY_ADD
    const T y2 = y * y;
    const auto term = [](int power) { return (power / 2) % 2 == 0 ? T(1) / T(power) : -(T(1) / T(power)); };
    T p = term(kHighestPower);
    for (int power = kHighestPower - 2; power >= 1; power -= 2)
        p = p * y2 + term(power);
    return y * p;
}

// atan(y) for |y| <= tan(pi / 8): its Taylor series to y^21 (next term below 1e-10).
inline double AtanSmall(double y)
{
    return AtanTaylor<double, 21>(y);
}

// atan2(y, x) from atan of a ratio within tan(pi / 8) (kAtanSmall), in the precision
// of T; atan2(0, 0) is 0.
template <class T, T (*kAtanSmall)(T)>
inline T PhaseAngleOf(T y, T x)
{
    VORN_NO_FUSED_MULTIPLY_ADD
    constexpr T kPi = static_cast<T>(M_PI);
    // Written without early exits, so that loops over the bins vectorise.
    const T ax = std::fabs(x);
    const T ay = std::fabs(y);
    const T big = ax > ay ? ax : ay;
    const T small = ax > ay ? ay : ax;
    // atan of the ratio t = small / big in [0, 1], split at tan(pi / 8) so the series
    // converges fast; above it atan t = pi/4 + atan((t - 1) / (t + 1)), whose argument
    // is (small - big) / (small + big): one division either way.
    const bool upper = small > static_cast<T>(kTanEighthTurn) * big;
    const T numerator = upper ? small - big : small;
    const T denominator = upper ? small + big : big;
    const T reduced = big > 0 ? numerator / (big > 0 ? denominator : T(1)) : T(0);
    T angle = kAtanSmall(reduced) + (upper ? kPi / 4 : T(0));
    angle = ay > ax ? kPi / 2 - angle : angle;
    angle = x < 0 ? kPi - angle : angle;
    return y < 0 ? -angle : angle;
}

// atan2(y, x) to within 1e-9 rad; atan2(0, 0) is 0.
inline double PhaseAngle(double y, double x)
{
    return PhaseAngleOf<double, AtanSmall>(y, x);
}

// angle = k pi/2 + r with |r| <= pi/4, returning r; k mod 4 is left in the lowest bits
// of quadrant. pi/2 in two parts keeps r exact for the phases a vocoder accumulates.
[[gnu::always_inline]] inline double ReduceToQuarterTurn(double angle, std::uint64_t& quadrant)
{
    VORN_NO_FUSED_MULTIPLY_ADD
    constexpr double kHalfPiHigh = 1.5707963267341256;
    constexpr double kHalfPiLow = 6.077100506506192e-11;
    constexpr double kShifter = 6755399441055744.0;  // 1.5 x 2^52, as in RoundToWhole
    const double shifted = angle * (2 / M_PI) + kShifter;
    const double k = shifted - kShifter;  // RoundToWhole without losing the sum
    // k mod 4 is in the lowest bits of the shifted sum (whose unit in the last place is
    // 1): read there, it needs no conversion to an integer, which vectorises poorly.
    quadrant = std::bit_cast<std::uint64_t>(shifted);
    return (angle - k * kHalfPiHigh) - k * kHalfPiLow;
}

// sine and cosine of k pi/2 + r from s = sin r and c = cos r; k mod 4 in the lowest bits
// of quadrant.
template <class T, class Q>
[[gnu::always_inline]] inline void PlaceInQuadrant(Q quadrant, T s, T c, T& sine, T& cosine)
{
    const bool odd = (quadrant & 1) != 0;
    const T sineOfQuadrant = odd ? c : s;
    const T cosineOfQuadrant = odd ? s : c;
    sine = (quadrant & 2) != 0 ? -sineOfQuadrant : sineOfQuadrant;
    cosine = ((quadrant + 1) & 2) != 0 ? -cosineOfQuadrant : cosineOfQuadrant;
}

// sin and cos of any angle: reduced in double (the phases a vocoder carries grow
// without bound), then the Taylor series of sin r to r^kSinePower (odd) and of cos r to
// the next power, in Horner form from the highest term down, in the precision of T.
template <class T, int kSinePower>
[[gnu::always_inline]] inline void SineCosineTaylor(double angle, T& sine, T& cosine)
{
    VORN_NO_FUSED_MULTIPLY_ADD
    const auto term = [](int power) {
        double factorial = 1;
        for (int i = 2; i <= power; ++i)
            factorial *= i;  // exact up to 18!
        const T value = T(1) / T(factorial);
        return (power / 2) % 2 == 0 ? value : -value;
    };
    std::uint64_t wholeQuadrant;
    const T r = static_cast<T>(ReduceToQuarterTurn(angle, wholeQuadrant));
    // The quadrant's tests in lanes as wide as T's: k mod 4 survives the narrowing,
    // which vector loops of floats then make once instead of for each of the tests'
    // masks (on processors without mask registers, a pack per mask and vector).
    typedef std::conditional_t<sizeof(T) == sizeof(std::uint32_t), std::uint32_t, std::uint64_t> Quadrant;
    const Quadrant quadrant = static_cast<Quadrant>(wholeQuadrant);
    const T r2 = r * r;
    T s = term(kSinePower);
    for (int power = kSinePower - 2; power >= 3; power -= 2)
        s = s * r2 + term(power);
    s = r + r * r2 * s;
    T c = term(kSinePower + 1);
    for (int power = kSinePower - 1; power >= 2; power -= 2)
        c = c * r2 + term(power);
    c = 1 + r2 * c;
    PlaceInQuadrant(quadrant, s, c, sine, cosine);
}

// sin and cos of any angle to within 1e-10 (series to r^11 and r^12).
inline void SineCosine(double angle, double& sine, double& cosine)
{
    SineCosineTaylor<double, 11>(angle, sine, cosine);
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
// The N samples of one channel of interleaved frames (channels apart) from the
// frame's centre on and then from its start (rotated by N/2), under the window in re
// and under the time-weighted window in im.
void LoadRotatedFrame(const int* samples, int channels, const double* window, const double* timeWeighted, int n,
                      double* re, double* im);
// The same rounded to single precision, for LFFTFloat.
void LoadRotatedFrame(const int* samples, int channels, const double* window, const double* timeWeighted, int n,
                      float* re, float* im);
// The same with the products taken in single precision, from the windows rounded to
// it: twice the samples per vector, each within a unit in the last place of the one
// above.
void LoadRotatedFrame(const int* samples, int channels, const float* window, const float* timeWeighted, int n,
                      float* re, float* im);
// The last form for both channels of interleaved stereo frames at once (the left
// channel's frame in leftRe and leftIm, the right's in rightRe and rightIm), the same
// values in one pass over the samples and the windows.
void LoadRotatedStereoFrame(const int* samples, const float* window, const float* timeWeighted, int n,
                            float* leftRe, float* leftIm, float* rightRe, float* rightIm);
// Two real frames a and b transformed together as a + ib, the result Z left in
// bit-reversed order (bin k at reversed[k]) and unscaled: A[k] = (Z[k] + conj Z[N-k])
// x scale and B[k] = (Z[k] - conj Z[N-k]) x scale / i, for bins 0 .. N/2. Input and
// output arrays are distinct.
void SplitPairSpectra(const double* re, const double* im, const unsigned* reversed, int n, double scale, double* aRe,
                      double* aIm, double* bRe, double* bIm);
void SplitPairSpectra(const float* re, const float* im, const unsigned* reversed, int n, double scale, double* aRe,
                      double* aIm, double* bRe, double* bIm);
// One region of a frame with peaks, bins start .. end - 1, all following its peak.
struct LockedRegion {
    int start, end;
    double peakUnwrapped;  // the unwrapped phase of the peak's bin
    double peakTheta;      // the peak's new synthesis phase
    double frequency;      // the peak's instantaneous frequency
    bool transient;        // the region keeps its previous levels and frequencies
    bool restart;          // after a transient: the phases kept start again from 0
};

// The per-bin arrays a phase-locked frame reads and updates.
struct LockedBins {
    const double* unwrapped;
    const double* phase;
    const double* magnitude;
    double* synthesisPhase;   // read as the previous frame's, then written
    double* analysisPhase;
    double* storedFrequency;  // read as the previous frame's, then written
    double* lastMagnitude;    // read as the previous frame's, then written
    double* level;            // level and angle of each bin to resynthesise
    double* angle;
};

// Makes every bin of the regions from its region's peak: a new synthesis phase (the
// peak's, plus the bin's unwrapped distance from it scaled by beta; in a transient
// region the bin's own previous phase advanced by its stored frequency), the level
// and angle to resynthesise, and the state kept for the next frame. The angles go
// through PolarToRectangular afterwards, in one pass over all bins: regions are short.
// The regions follow one another in rising order without gaps.
void LockRegions(const LockedRegion* regions, int regionCount, const LockedBins& bins, double beta, double hop);
// The same without the copies of the state kept for the next frame, for a caller that
// takes the frame's magnitude and phase arrays over as lastMagnitude and analysisPhase
// (by swapping them) and then calls RestartAnalysisPhases on the latter. level may be
// magnitude itself where no region is transient.
void LockRegionsInPlace(const LockedRegion* regions, int regionCount, const LockedBins& bins, double beta,
                        double hop);
// The analysis phases of the regions that start again after a transient set to 0.
void RestartAnalysisPhases(const LockedRegion* regions, int regionCount, double* analysisPhase);

// The other way: the spectra A and B of two real frames (bins 0 .. N/2) become the
// N bins of the spectrum of a + ib. Without B (null) b is taken as silence. Input and
// output arrays are distinct.
void JoinPairSpectra(const double* aRe, const double* aIm, const double* bRe, const double* bIm, int n, double* re,
                     double* im);
void JoinPairSpectra(const double* aRe, const double* aIm, const double* bRe, const double* bIm, int n, float* re,
                     float* im);
// The instantaneous frequency (radians per frame) of bins first .. end - 1 of an N-point
// frame from their phases now and hop frames before.
void InstantaneousFrequencies(const double* phase, const double* previous, double* frequency, int first, int end,
                              int n, int hop);

// Interleaved stereo frames from the ends of two synthesis frames per channel:
// out[2i + c] = LTruncToInt(fade[i] older_c[i] + (1 - fade[i]) newer_c[i]), i < count,
// in the widest vectors the processor has (never fused, so the values are the same).
void CrossFadeStereo(const double* fade, const double* older0, const double* older1, const double* newer0,
                     const double* newer1, int count, int* out);

// Bins a region search may read past its end: arrays it reads are this much longer.
constexpr int kRegionPaddingBins = 8;
// The first bin j in (previousPeak, peak) whose frequency is at least as close to the
// peak's as to the previous peak's (|f_j - f_previous| >= |f_j - f_peak|), else peak.
// Four bins at a time: the bins between two peaks are few, and a bin-by-bin search
// mispredicts its end at every region. Reads up to 3 bins past peak.
int RegionStart(const double* frequency, int previousPeak, int peak);
// regionOf[start .. end - 1] = region, writing up to 7 entries past end (which the
// next region, filled after, overwrites, or the padding holds).
void FillRegion(int* regionOf, int start, int end, int region);
// The regions of a frame's peaks (peakCount >= 1, in rising order): regionStart[0] = 1
// and regionStart[q] = RegionStart(frequency, peaks[q - 1], peaks[q]), and every bin
// 1 .. bins - 1 marked in regionOf with its region (FillRegion), bin 0 with region 0.
void FindRegions(const double* frequency, const int* peaks, int peakCount, int bins, int* regionStart, int* regionOf);
