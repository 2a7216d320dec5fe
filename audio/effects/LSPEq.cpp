/*
 * Starts the curve at 100 percent, which leaves each bin unchanged, and converts decibels to that
 * scale: 20 dB gives 10^(20 x 0.05) x 100 = 1000.
 */
#include "LSPEq.h"

#include "LSRCEq.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kLowestDecibels = -200.0;
constexpr double kHighestDecibels = 200.0;
constexpr double kAmplitudeExponentPerDecibel = 0.05;  // 10^(dB / 20)
} // namespace

LSPEq::LSPEq()
{
    std::fill_n(curve, kCurvePoints, kUnityPercent);
}

LSoundSource LSPEq::OpenSource(LSoundSource& upstream)
{
    return LSoundSource(new LSRCEq(upstream, *this));
}

double LSPEq::PercentFromDecibels(double dB)
{
    // Clamping would let NaN through, so it becomes 0 dB first.
    if (std::isnan(dB))
        dB = 0;
    return std::pow(10.0, std::clamp(dB, kLowestDecibels, kHighestDecibels) * kAmplitudeExponentPerDecibel) *
           kUnityPercent;
}
