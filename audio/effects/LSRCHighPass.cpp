#include "LSRCHighPass.h"

#include "LEffectMath.h"
#include "LOnePoleCoefficient.h"

#include <algorithm>

namespace {
constexpr int kFractionBits = 8;
constexpr int kPercent = 100;
} // namespace

LSRCHighPass::LSRCHighPass(LSoundSource& source, int cutoffHz, int amountPercent)
    : LSoundProcessBase(source), k(LOnePoleCoefficientQ8(cutoffHz, sampleRate)), amount(amountPercent),
      accumulators(std::make_unique<std::int64_t[]>(channels)),
      prerollScratch(std::make_unique<int[]>(static_cast<std::size_t>(kMaxPrerollFrames) * channels))
{
    peakCeiling = LOnePoleCeiling(peakCeiling);
}

void LSRCHighPass::Read(int* buffer, int frames)
{
    // The upstream's frames.
    upstream.Read(buffer, frames);
    // Each channel against its own estimate.
    for (int c = 0; c < channels; ++c) {
        std::int64_t a = accumulators[c];
        int* sample = buffer + c;
        for (int f = 0; f < frames; ++f, sample += channels) {
            const std::int64_t y = *sample - ((a >> kFractionBits) * amount) / kPercent;
            *sample = LSaturateToInt(y);
            a += y * k;
        }
        accumulators[c] = a;
    }
}

void LSRCHighPass::Seek(int frame)
{
    // To the new position.
    upstream.Seek(frame);
    // How far back the warm-up starts.
    const int m = std::min(upstream.GetPositionSample(), kMaxPrerollFrames);
    if (m < 0)
        return;
    // Through the filter up to the position, output discarded.
    upstream.Seek(upstream.GetPositionSample() - m);
    Read(prerollScratch.get(), m);
}
