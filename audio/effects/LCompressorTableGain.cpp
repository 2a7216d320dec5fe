#include "LCompressorTableGain.h"

#include "LEffectMath.h"

namespace {
constexpr int kOffsetDb = 128;
constexpr double kAboveKneeFactor = 0.8913;  // -0.9995 dB per step
} // namespace

LCompressorTableGain::LCompressorTableGain(const LdB<signed char>& threshold, double factor,
                                           const LdB<signed char>& limit)
{
    // 1. Unity up to and including the threshold.
    const int k = threshold.Get() + kOffsetDb;
    for (int i = 0; i <= k; ++i)
        gains[i] = kQ24One;
    // 2. The slope until the output level reaches the limit.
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
    // 3. Beyond the knee the output holds at the limit.
    for (++j; j < kEntries; ++j) {
        g *= kAboveKneeFactor;
        gains[j] = LTruncToInt(g);
    }
}
