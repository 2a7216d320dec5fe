/*
 * Turns the pitch depth into a delay swing, then passes each frame through a ring of recent
 * frames. Read stores the incoming frame before it reads back, so a delay of 0 can return the
 * current frame. The channels share one sine and one front index and stay in step. When either
 * line is null, the upstream's sound passes unchanged.
 */
#include "LSRCVibrato.h"

#include "LEffectMath.h"
#include "LEffectOscillator.h"
#include "LSPVibrato.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kQuarterCycles = 4.0;
constexpr double kSemitoneExponent = 0.08333333333333333;  // 1/12
} // namespace

LSRCVibrato::LSRCVibrato(LSoundSource& source, double frequencyHz, double depthSemitones)
    : LSoundProcessBase(source)
{
    const double frequency = LClampSetting(frequencyHz, LSPVibrato::kMinFrequencyHz, LSPVibrato::kMaxFrequencyHz);
    const double depth = LClampSetting(depthSemitones, LSPVibrato::kMinDepthSemitones, LSPVibrato::kMaxDepthSemitones);
    // At 48000 Hz, 5 Hz and 0.5 semitone this is 2400 x 0.0293, rounded up to 71 frames, for a
    // line of 144.
    const double frames =
        std::ceil(sampleRate / (kQuarterCycles * frequency) * (std::pow(2.0, depth * kSemitoneExponent) - 1.0));
    swing = static_cast<int>(std::min(frames, static_cast<double>(kMaxLineValues)));
    lineFrames = 2 * swing + 2;
    step = frequency / sampleRate;
    line = LNewClearedLine<int>(static_cast<long>(lineFrames) * channels);
    previous = LNewClearedLine<double>(channels);
}

void LSRCVibrato::Read(int* buffer, int frames)
{
    upstream.Read(buffer, frames);
    if (!line || !previous)
        return;
    for (int i = 0; i < frames; ++i) {
        // d stays within 0 and 2 x swing, so k + 1 reaches at most the last of the 2 x swing + 2
        // ring frames.
        const double d = swing * LSineAtFrame(counter, step) + swing;
        const int k = static_cast<int>(d);  // d is never negative
        const double f = d - k;
        // The ring turns one frame back: the oldest frame gives its place to the newest.
        front = front == 0 ? lineFrames - 1 : front - 1;
        int* frame = buffer + static_cast<long>(i) * channels;
        for (int c = 0; c < channels; ++c) {
            LineSample(0, c) = frame[c];
            const double y = LineSample(k + 1, c) + (1.0 - f) * LineSample(k, c) + (f - 1.0) * previous[c];
            previous[c] = LFlushDenormal(y);
            frame[c] = LTruncToInt(y);
        }
        ++counter;
    }
}
