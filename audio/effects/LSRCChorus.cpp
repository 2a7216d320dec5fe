/*
 * Adds two delayed voices to the sound in place. The oscillators step once per frame, so the
 * channels of a frame share the same two delays, while the ring moves on once per sample and thus
 * holds the channels interleaved.
 */
#include "LSRCChorus.h"

#include "LEffectMath.h"

#include <cstdint>

namespace {
constexpr double kPercentToFactor = 0.01;
// A gain of 50 percent gives 0.5 for the full voice and 0.25 for the half one.
constexpr double kPercentToHalfFactor = 0.005;
constexpr double kRadiansPerCycleVoice1 = 4.71238898038469;   // 0.75 x 2 pi
constexpr double kRadiansPerCycleVoice2 = 7.853981633974483;  // 1.25 x 2 pi
} // namespace

LSRCChorus::LSRCChorus(LSoundSource& source, int delayMs, double frequencyHz, int depthPercent, int gainPercent)
    : LSoundProcessBase(source),
      line(sampleRate, channels, delayMs, depthPercent),
      fullGain(gainPercent * kPercentToFactor),
      halfGain(gainPercent * kPercentToHalfFactor),
      oscillator1(frequencyHz * kRadiansPerCycleVoice1 / sampleRate),
      oscillator2(frequencyHz * kRadiansPerCycleVoice2 / sampleRate)
{
}

void LSRCChorus::Read(int* buffer, int frames)
{
    upstream.Read(buffer, frames);
    // Without a usable line the input passes through unchanged.
    if (!line.IsValid())
        return;
    const int c = line.GetDelayFrames();
    const double e = line.GetSwingFrames();
    for (int i = 0; i < frames; ++i) {
        const double d1 = oscillator1.Next() * e + c;
        const double d2 = oscillator2.Next() * e + c;
        // Splits the delay into whole frames and a fraction: 441.25 becomes 441 and 0.25.
        const int h1 = static_cast<int>(d1);
        const int h2 = static_cast<int>(d2);
        const double f1 = d1 - h1;
        const double f2 = d2 - h2;
        int* frame = buffer + static_cast<long>(i) * channels;
        for (int k = 0; k < channels; ++k) {
            const int x = frame[k];
            const bool even = (k & 1) == 0;
            line.Put(x);
            const int voice1 = LTruncToInt(line.Tap(h1, f1) * (even ? fullGain : halfGain));
            const int voice2 = LTruncToInt(line.Tap(h2, f2) * (even ? halfGain : fullGain));
            // Summed in 64 bits, since three ints could overflow before the saturation.
            frame[k] = LSaturateToInt(std::int64_t(x) + voice1 + voice2);
            line.Advance();
        }
    }
}

void LSRCChorus::Seek(int frame)
{
    line.Clear();
    upstream.Seek(frame);
}
