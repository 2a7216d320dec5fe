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
    for (int k = 1; k + 1 < count; ++k) {
        const double rising = m[k] - m[k - 1];
        const double falling = m[k + 1] - m[k];
        if (!(falling < 0 && (rising > 0 || (rising == 0 && k >= 2 && m[k - 1] - m[k - 2] > 0))))
            continue;
        if (LWholeDecibelsOf(m[k] / largest) > threshold.Get())
            peaks[peakCount++] = k;
    }
}

void UnwrapPhase(const double* phases, double* unwrapped, int count)
{
    double offset = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            const double jump = phases[i] - phases[i - 1];
            if (jump > M_PI)
                offset -= 2 * M_PI;
            else if (jump < -M_PI)
                offset += 2 * M_PI;
        }
        unwrapped[i] = phases[i] + offset;
    }
}

double PrincipalArgument(double x)
{
    constexpr double kTurn = 2 * M_PI;
    return x - kTurn * std::floor((x + M_PI) / kTurn);
}
