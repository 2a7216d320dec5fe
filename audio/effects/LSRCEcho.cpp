#include "LSRCEcho.h"

#include "LEffectMath.h"
#include "LEffectOscillator.h"
#include "LSPEcho.h"

#include <algorithm>
#include <cstdint>

namespace {
constexpr int kMsPerSecond = 1000;
constexpr int kFeedbackUnity = 512;  // feedback in 1/512
constexpr int kPercent = 100;
} // namespace

LSRCEcho::LSRCEcho(LSoundSource& source, int gainPercent, int timeMs)
    : LSoundProcessBase(source),
      gain(LSPEcho::ClampGain(gainPercent)),
      time(LClampSetting(timeMs, LSPEcho::kMinTimeMs, LSPEcho::kMaxTimeMs))
{
    // Whole seconds and the rest apart, as frames, times the channels: a whole
    // number of frames, so the line keeps the channels apart.
    const std::int64_t rate = sampleRate;
    const std::int64_t frames = rate * (time / kMsPerSecond) + (rate * (time % kMsPerSecond)) / kMsPerSecond;
    const std::int64_t samples = frames * channels;
    delayLength = static_cast<int>(std::clamp<std::int64_t>(samples, kMinDelaySamples, kMaxLineValues));
    delay = LNewClearedLine<int>(delayLength);
    if (!delay) {  // short of memory: play on with the shortest line
        delayLength = kMinDelaySamples;
        delay = LNewClearedLine<int>(delayLength);
    }
    feedback = gain * kFeedbackUnity / kPercent;
}

void LSRCEcho::Read(int* buffer, int frames)
{
    upstream.Read(buffer, frames);
    if (!delay || frames <= 0)
        return;
    const long count = static_cast<long>(frames) * channels;
    int* line = delay.get();
    int i = writeIndex;
    for (long n = 0; n < count; ++n) {
        // 64-bit: loud repeats times the feedback leave the int range. Divided, not
        // shifted: a shift rounds negative repeats away from zero, and they would
        // stay at a level of up to -85 for ever instead of dying out.
        const int y = LSaturateToInt(buffer[n] + (static_cast<std::int64_t>(feedback) * line[i]) / kFeedbackUnity);
        buffer[n] = y;
        line[i] = y;
        if (++i == delayLength)
            i = 0;
    }
    writeIndex = i;
}

void LSRCEcho::Seek(int frame)
{
    if (delay)
        std::fill_n(delay.get(), delayLength, 0);
    upstream.Seek(frame);
}
