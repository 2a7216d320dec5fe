#include "LCompressorTableGain.h"

#include "LEffectMath.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int kOffsetDb = 128;
constexpr double kAboveKneeFactor = 0.8913;  // -0.9995 dB per step
} // namespace

LCompressorTableGain::LCompressorTableGain(const LdB<signed char>& threshold, double factor,
                                           const LdB<signed char>& limit)
{
    // Unity up to and including the threshold.
    const int k = threshold.Get() + kOffsetDb;
    for (int i = 0; i <= k; ++i)
        gains[i] = kQ24One;
    // The slope until the output level reaches the limit.
    double g = factor * kQ24OneDouble;
    int j = k + 1;
    for (; j < kEntries; ++j) {
        int output = (j - kOffsetDb) + LWholeDecibelsOf(g / kQ24OneDouble);
        output = output < kWholeDecibelsLowest ? kWholeDecibelsLowest
                                               : (output > kWholeDecibelsHighest ? kWholeDecibelsHighest : output);
        gains[j] = LTruncToInt(g);
        if (output >= limit.Get())
            break;
        g *= factor;
    }
    // Beyond the knee the output holds at the limit.
    for (++j; j < kEntries; ++j) {
        g *= kAboveKneeFactor;
        gains[j] = LTruncToInt(g);
    }
}

namespace {

// The output level the curve gives for an input level.
double CurveOutputDb(const std::vector<LCompressorCurvePoint>& curve, double inputDb)
{
    if (inputDb <= curve.front().inputDb)
        return inputDb + (curve.front().outputDb - curve.front().inputDb);
    if (inputDb >= curve.back().inputDb)
        return inputDb + (curve.back().outputDb - curve.back().inputDb);
    for (std::size_t i = 1; i < curve.size(); ++i) {
        const LCompressorCurvePoint& a = curve[i - 1];
        const LCompressorCurvePoint& b = curve[i];
        if (inputDb > b.inputDb)
            continue;
        if (b.inputDb <= a.inputDb) // a vertical step: the upper point
            return b.outputDb;
        return a.outputDb + (inputDb - a.inputDb) * (b.outputDb - a.outputDb) / (b.inputDb - a.inputDb);
    }
    return inputDb;
}

} // namespace

LCompressorTableGain::LCompressorTableGain(const std::vector<LCompressorCurvePoint>& curve)
{
    for (int i = 0; i < kEntries; ++i) {
        if (curve.size() < 2) {
            gains[i] = kQ24One;
            continue;
        }
        const double inputDb = i - kOffsetDb;
        const double gainDb = std::min(CurveOutputDb(curve, inputDb) - inputDb, double(kHighestCurveGainDb));
        gains[i] = LTruncToInt(std::pow(10.0, gainDb / 20.0) * kQ24OneDouble);
    }
}
