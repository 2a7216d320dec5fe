/*
 * Fixes the sweep and damping at construction, then for each frame turns the swept centre into a
 * coefficient and runs one filter step per channel. The centre is worked out from the frame
 * counter rather than summed up, so rounding errors do not pile up in a long run. When either
 * state array is null, the upstream's sound passes unchanged.
 */
#include "LSRCWahwah.h"

#include "LEffectMath.h"
#include "LEffectOscillator.h"
#include "LSPWahwah.h"

#include <cmath>

namespace {
constexpr double kPercentToFactor = 0.01;
constexpr double kPi = 3.141592653589793;
// Far above any ringing of a sound input: beyond it the filter has gone unstable
// (a centre too high for the rate) and starts again from silence.
constexpr double kRunawayLevel = 1073741824.0;  // 2^30
} // namespace

LSRCWahwah::LSRCWahwah(LSoundSource& source, unsigned short resonance, unsigned short depth, unsigned short centerHz,
                       double wahHz)
    : LSoundProcessBase(source)
{
    const int r = LClampSetting<int>(resonance, LSPWahwah::kMinResonance, LSPWahwah::kMaxResonance);
    const int d = LClampSetting<int>(depth, 0, LSPWahwah::kMaxDepth);
    const double wah = LClampSetting(wahHz, LSPWahwah::kMinWahHz, LSPWahwah::kMaxWahHz);
    // Resonance 1 gives a damping of 2, and 100 gives 0.02, which rings far longer.
    q = ((r - 1) * -kPercentToFactor + 1.0) * 2.0;
    fmin = (-kPercentToFactor * d + 1.0) * centerHz;
    fmax = (kPercentToFactor * d + 1.0) * centerHz;
    // Depth 50 around 1000 Hz sweeps 500 to 1500 Hz; a 2 Hz wah at 48000 Hz then climbs 1/12 Hz
    // per frame for 12000 frames.
    sweepStep = (fmax - fmin) * wah * 2.0 * (1.0 / sampleRate);
    halfPeriod = sampleRate * (1.0 / (wah * 2.0));
    band = LNewClearedLine<double>(channels);
    low = LNewClearedLine<double>(channels);
}

double LSRCWahwah::CenterAt(std::uint64_t frame) const
{
    const double u = static_cast<double>(frame) / halfPeriod;
    const double whole = std::floor(u);
    const double p = (u - whole) * halfPeriod;
    const bool rising = std::fmod(whole, 2.0) == 0.0;
    return rising ? fmin + p * sweepStep : fmax - p * sweepStep;
}

void LSRCWahwah::Read(int* buffer, int frames)
{
    upstream.Read(buffer, frames);
    if (!band || !low)
        return;
    for (int i = 0; i < frames; ++i) {
        const double t = 2.0 * std::sin(CenterAt(counter) * kPi / sampleRate);
        int* frame = buffer + static_cast<long>(i) * channels;
        for (int c = 0; c < channels; ++c) {
            // The order matters: high uses both old states, b uses high, and l uses the new b.
            const double high = frame[c] - low[c] - q * band[c];
            double b = t * high + band[c];
            double l = t * b + low[c];
            // Written as a negated test so that NaN, which fails every comparison, also resets the
            // channel.
            if (!(std::fabs(b) < kRunawayLevel && std::fabs(l) < kRunawayLevel))
                b = l = 0.0;
            band[c] = LFlushDenormal(b);
            low[c] = LFlushDenormal(l);
            frame[c] = LTruncToInt(b);
        }
        ++counter;
    }
}
