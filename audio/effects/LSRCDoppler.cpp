#include "LSRCDoppler.h"

#include "LEffectMath.h"
#include "LEffectOscillator.h"
#include "LSPDoppler.h"
#include "LSRCVarPitchShift.h"

#include <cmath>
#include <cstdlib>

namespace {
constexpr double kPercentToFactor = 0.01;
constexpr double kRoundHalf = 0.5;
} // namespace

LSRCDoppler::LSRCDoppler(LSoundSource& source, double velocityValue, unsigned short horizontalPercent,
                         unsigned short distanceMetres, bool envelopeOn)
    : LSoundProcessBase(source),
      closestFrame(static_cast<std::int64_t>(source.GetEndSample() * (horizontalPercent * kPercentToFactor) + kRoundHalf)),
      velocity(LClampSetting(velocityValue, 0.0, LSPDoppler::kMaxVelocityKmh * LSPDoppler::kMetresPerSecondPerKmh)),
      envelope(envelopeOn),
      distance(distanceMetres < LSPDoppler::kMinVerticalMetres ? LSPDoppler::kMinVerticalMetres : distanceMetres)
{
    // The pitch: the track is played through a variable-rate stage that asks this
    // stage for the rate of every frame. That stage keeps a plain pointer to this
    // one, and this one holds the only reference to it, so the pointer never
    // outlives its target.
    upstream = LSoundSource(new LSRCVarPitchShift(source, &GetRatiosCallback, this, {}));
    if (upstream.Error() && !Error())
        status = kSoundStatusUpstreamError;
}

double LSRCDoppler::MetresAt(std::int64_t frame) const
{
    return static_cast<double>(std::llabs(frame - closestFrame)) / sampleRate * velocity;
}

double LSRCDoppler::RatioAt(std::int64_t frame) const
{
    const double e = MetresAt(frame);
    const double approaching = frame <= closestFrame ? 1.0 : -1.0;
    return 1.0 + approaching * velocity * (e / std::sqrt(e * e + distance * distance)) * kSecondsPerMetreOfSound;
}

double LSRCDoppler::LevelAt(std::int64_t frame) const
{
    const double e = MetresAt(frame);
    return distance / std::sqrt(e * e + distance * distance);
}

double LSRCDoppler::GetRatiosCallback(int k, double /*inputPosition*/, void* data)
{
    return static_cast<const LSRCDoppler*>(data)->RatioAt(k);
}

void LSRCDoppler::Read(int* buffer, int frames)
{
    std::int64_t k = upstream.GetPositionSample();
    upstream.Read(buffer, frames);
    if (!envelope)
        return;
    for (int i = 0; i < frames; ++i, ++k) {
        const double g = LevelAt(k);
        int* frame = buffer + static_cast<long>(i) * channels;
        for (int c = 0; c < channels; ++c)
            frame[c] = LTruncToInt(frame[c] * g);
    }
}
