#include "LPhaseVocAnalysis.h"

#include "LEffectMath.h"

#include <cmath>


void FindPeaks(const double* m, int count, int* peaks, int& peakCount, LdB<signed char> threshold)
{
    peakCount = 0;
    double largest = 0;
    for (int k = 0; k < count; ++k)
        largest = m[k] > largest ? m[k] : largest;
    if (!(largest > 0))
        return;
    // The level 20 log10(m / largest), rounded half away from zero and held within
    // -127..127, is above the threshold exactly when m is above this floor.
    const int t = threshold.Get();
    if (t >= kWholeDecibelsHighest)
        return;
    const double floorDecibels = t < kWholeDecibelsLowest ? -HUGE_VAL : t + 0.5;
    const double floor = largest * std::pow(10.0, floorDecibels / 20);
    for (int k = 1; k + 1 < count; ++k) {
        const double rising = m[k] - m[k - 1];
        const double falling = m[k + 1] - m[k];
        if (!(falling < 0 && (rising > 0 || (rising == 0 && k >= 2 && m[k - 1] - m[k - 2] > 0))))
            continue;
        if (m[k] > floor)
            peaks[peakCount++] = k;
    }
}

void UnwrapPhase(const double* phases, double* unwrapped, int count)
{
    // Without branches: neighbouring phases jump by a turn at random, which a branch
    // predictor cannot follow.
    constexpr double kTurn = 2 * M_PI;
    double offset = 0;
    if (count > 0)
        unwrapped[0] = phases[0];
    for (int i = 1; i < count; ++i) {
        const double jump = phases[i] - phases[i - 1];
        const double down = jump > M_PI ? kTurn : 0.0;
        const double up = jump < -M_PI ? kTurn : 0.0;
        offset = offset - down + up;
        unwrapped[i] = phases[i] + offset;
    }
}

namespace {

[[gnu::always_inline]] inline void RectangularToPolarBody(const double* re, const double* im, double* magnitude,
                                                          double* phase, int count)
{
    for (int k = 0; k < count; ++k) {
        magnitude[k] = std::sqrt(re[k] * re[k] + im[k] * im[k]);
        phase[k] = PhaseAngle(im[k], re[k]);
    }
}

[[gnu::always_inline]] inline void PolarToRectangularBody(const double* level, const double* angle, double* re,
                                                          double* im, int count)
{
    for (int k = 0; k < count; ++k) {
        double sine;
        double cosine;
        SineCosine(angle[k], sine, cosine);
        re[k] = level[k] * cosine;
        im[k] = level[k] * sine;
    }
}

[[gnu::always_inline]] inline void InstantaneousFrequenciesBody(const double* phase, const double* previous,
                                                                double* frequency, int count, int n, int hop)
{
    const double binFrequency = 2 * M_PI / n;
    for (int k = 0; k < count; ++k) {
        const double omega = binFrequency * k;
        frequency[k] = omega + PrincipalArgument(phase[k] - previous[k] - hop * omega) / hop;
    }
}

__attribute__((target("avx2"))) void RectangularToPolarAvx2(const double* re, const double* im, double* magnitude,
                                                             double* phase, int count)
{
    RectangularToPolarBody(re, im, magnitude, phase, count);
}

__attribute__((target("avx2"))) void PolarToRectangularAvx2(const double* level, const double* angle, double* re,
                                                             double* im, int count)
{
    PolarToRectangularBody(level, angle, re, im, count);
}

__attribute__((target("avx2"))) void InstantaneousFrequenciesAvx2(const double* phase, const double* previous,
                                                                   double* frequency, int count, int n, int hop)
{
    InstantaneousFrequenciesBody(phase, previous, frequency, count, n, hop);
}

const bool kHasAvx2 = __builtin_cpu_supports("avx2");

} // namespace

void RectangularToPolar(const double* re, const double* im, double* magnitude, double* phase, int count)
{
    if (kHasAvx2)
        RectangularToPolarAvx2(re, im, magnitude, phase, count);
    else
        RectangularToPolarBody(re, im, magnitude, phase, count);
}

void PolarToRectangular(const double* level, const double* angle, double* re, double* im, int count)
{
    if (kHasAvx2)
        PolarToRectangularAvx2(level, angle, re, im, count);
    else
        PolarToRectangularBody(level, angle, re, im, count);
}

void InstantaneousFrequencies(const double* phase, const double* previous, double* frequency, int count, int n,
                              int hop)
{
    if (kHasAvx2)
        InstantaneousFrequenciesAvx2(phase, previous, frequency, count, n, hop);
    else
        InstantaneousFrequenciesBody(phase, previous, frequency, count, n, hop);
}
