/*
 * Filters each channel separately by striding through the interleaved buffer, and carries its
 * state from one Read to the next.
 */
#include "LSRCLowPass.h"

#include "LEffectMath.h"
#include "LOnePoleCoefficient.h"

namespace {
constexpr int kFractionBits = 8;
} // namespace

LSRCLowPass::LSRCLowPass(LSoundSource& source, int cutoffHz)
    : LSoundProcessBase(source), k(LOnePoleCoefficientQ8(cutoffHz, sampleRate)),
      state(std::make_unique<std::int64_t[]>(channels))
{
    peakCeiling = LOnePoleCeiling(peakCeiling);
}

void LSRCLowPass::Read(int* buffer, int frames)
{
    upstream.Read(buffer, frames);
    for (int c = 0; c < channels; ++c) {
        std::int64_t s = state[c];
        int* sample = buffer + c;
        for (int f = 0; f < frames; ++f, sample += channels) {
            // With k = 64 and s = 0, an input of 1000 makes s 64000 and the output 250; a second
            // 1000 gives 437.
            s += (*sample - (s >> kFractionBits)) * k;
            *sample = LSaturateToInt(s >> kFractionBits);
        }
        state[c] = s;
    }
}

void LSRCLowPass::Seek(int frame)
{
    upstream.Seek(frame);
    for (int c = 0; c < channels; ++c)
        state[c] = 0;
}
