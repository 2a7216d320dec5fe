/*
 * Reads the upstream into the caller's buffer and scales it there by a sine-driven gain; the
 * counter runs on across reads, so the swing has no jump at block borders.
 */
#include "LSRCTremolo.h"

#include "LEffectMath.h"
#include "LEffectOscillator.h"

#include <cmath>

namespace {
constexpr double kPercentToFactor = 0.01;
} // namespace

LSRCTremolo::LSRCTremolo(LSoundSource& source, double frequencyHz, unsigned short depthPercent)
    : LSoundProcessBase(source),
      step(std::isfinite(frequencyHz) ? frequencyHz / sampleRate : 0.0),
      depthFactor(depthPercent * kPercentToFactor)
{
}

void LSRCTremolo::Read(int* buffer, int frames)
{
    upstream.Read(buffer, frames);
    for (int i = 0; i < frames; ++i) {
        // Depth 50 swings the gain between 0.5 and 1.5, so peaks can exceed the input.
        const double g = LSineAtFrame(counter, step) * depthFactor + 1.0;
        int* frame = buffer + static_cast<long>(i) * channels;
        for (int c = 0; c < channels; ++c)
            frame[c] = LTruncToInt(frame[c] * g);
        ++counter;
    }
}
