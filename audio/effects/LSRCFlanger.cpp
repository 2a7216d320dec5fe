/*
 * Reads the upstream in place, then takes one oscillator step per frame and turns it into a
 * fractional delay that all channels of that frame share.
 */
#include "LSRCFlanger.h"

#include "LEffectMath.h"

#include <cstdint>

namespace {
constexpr double kPercentToFactor = 0.01;
} // namespace

LSRCFlanger::LSRCFlanger(LSoundSource& source, int delayMs, double frequencyHz, int depthPercent, int gainPercent)
    : LSoundProcessBase(source),
      line(sampleRate, channels, delayMs, depthPercent),
      gainFactor(gainPercent * kPercentToFactor),
      oscillator(kTwoPi * frequencyHz / sampleRate)
{
}

void LSRCFlanger::Read(int* buffer, int frames)
{
    upstream.Read(buffer, frames);
    if (!line.IsValid())
        return;
    const int c = line.GetDelayFrames();
    const double e = line.GetSwingFrames();
    for (int i = 0; i < frames; ++i) {
        // With c = 100, e = 20 and an oscillator value of 0.52, d is 110.4, so h = 110 and f =
        // 0.4.
        const double d = oscillator.Next() * e + c;
        const int h = static_cast<int>(d);
        const double f = d - h;
        int* frame = buffer + static_cast<long>(i) * channels;
        for (int k = 0; k < channels; ++k) {
            const int x = frame[k];
            line.Put(x);
            frame[k] = LSaturateToInt(std::int64_t(x) + LTruncToInt(line.Tap(h, f) * gainFactor));
            // One step per sample, not per frame, so the ring holds the channels interleaved.
            line.Advance();
        }
    }
}

void LSRCFlanger::Seek(int frame)
{
    line.Clear();
    upstream.Seek(frame);
}
