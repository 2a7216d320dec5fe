#pragma once

#include "LEffectMath.h"

#include <algorithm>
#include <cmath>

// The Q8 coefficient of the one-pole filters, trunc((1 - e^(-2 pi f / rate)) x 256):
// the share of each new sample in the running estimate. Held within 0..256 so that
// a negative or absurd cutoff from a file never makes the filter unstable.
inline int LOnePoleCoefficientQ8(int cutoffHz, int rateHz)
{
    constexpr double kTwoPi = 6.283185307179586;
    constexpr double kOneQ8 = 256.0;
    const double k = (1.0 - std::exp(-kTwoPi * cutoffHz / rateHz)) * kOneQ8;
    return std::clamp(LTruncToInt(k), 0, static_cast<int>(kOneQ8));
}

// The ceiling of the one-pole stages: doubled while it stays within 0x200000.
inline int LOnePoleCeiling(int upstreamCeiling)
{
    constexpr int kDoublingLimit = 0x100000;
    return upstreamCeiling <= kDoublingLimit ? upstreamCeiling * 2 : upstreamCeiling;
}
