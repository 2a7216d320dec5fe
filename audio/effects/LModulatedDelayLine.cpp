/*
 * Sizes the modulated ring from its time and percentage settings, and silences it on request.
 */
#include "LModulatedDelayLine.h"

#include "LEffectOscillator.h"

#include <algorithm>
#include <cstdint>

namespace {
constexpr std::int64_t kMsPerSecond = 1000;
constexpr std::int64_t kPercent = 100;
constexpr int kGuardFrames = 2;  // the frame a tap interpolates towards, and the current one
} // namespace

LModulatedDelayLine::LModulatedDelayLine(int rate, int channels, int delayMs, int depthPercent)
    : channelCount(channels)
{
    const std::int64_t delay = std::clamp(delayMs, 0, kMaxDelayMs);
    const std::int64_t depth = std::clamp(depthPercent, 0, kMaxDepthPercent);
    // Both divisions truncate: 20 ms at 44100 Hz gives c = 882, and a depth of 50 percent then
    // gives e = 441.
    const std::int64_t c = delay * rate / kMsPerSecond;
    const std::int64_t e = c * depth / kPercent;
    delayFrames = static_cast<int>(c);
    swingFrames = static_cast<double>(e);
    const std::int64_t samples = static_cast<std::int64_t>(channels) * (c + e + kGuardFrames);
    // An oversized ring gets length 0, for which LNewClearedLine returns null, so IsValid reports
    // it.
    length = samples <= kMaxLineValues ? static_cast<int>(samples) : 0;
    ring = LNewClearedLine<int>(length);
}

void LModulatedDelayLine::Clear()
{
    if (ring)
        std::fill_n(ring.get(), length, 0);
}
