#pragma once

#include "LSoundSourceBase.h"

#include <cmath>
#include <vector>

// An endless or bounded source of a sine (or DC when the frequency is 0) on every
// channel, computed from the frame number so that seeking is exact. Optionally
// reports itself as streaming.
class LToneSource : public LSoundSourceBase {
public:
    LToneSource(int rate, unsigned char channelCount, double frequencyHz, double amplitude,
                int endFrame = kEndlessFrame, int ceiling = kPeakCeiling16Bit)
        : LSoundSourceBase(rate, channelCount, ceiling), frequency(frequencyHz), level(amplitude), end(endFrame)
    {
    }
    void Read(int* buffer, int frames) override
    {
        for (int f = 0; f < frames; ++f) {
            const long at = static_cast<long>(position) + f;
            const int v = (at >= 0 && at < end) ? Value(at) : 0;
            for (int c = 0; c < channels; ++c)
                buffer[f * channels + c] = v;
        }
        position += frames;
    }
    int Value(long frame) const
    {
        if (frequency == 0)
            return static_cast<int>(level);
        return static_cast<int>(std::lround(level * std::sin(2 * M_PI * frequency * frame / sampleRate)));
    }
    int GetPositionSample() const override { return position; }
    int GetEndSample() const override { return end; }
    void Seek(int frame) override
    {
        position = frame;
        seeks.push_back(frame);
    }

    std::vector<int> seeks;

private:
    double frequency;
    double level;
    int end;
    int position = 0;
};

// The amplitude of the component at frequencyHz in one channel of interleaved
// values, by a least-squares fit of a sine and a cosine.
inline double ToneAmplitude(const int* values, long frames, unsigned char channels, int channel, double frequencyHz,
                            int rate)
{
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    for (long f = 0; f < frames; ++f) {
        const double w = 2 * M_PI * frequencyHz * f / rate;
        const double s = std::sin(w), c = std::cos(w), y = values[f * channels + channel];
        ss += s * s;
        cc += c * c;
        sc += s * c;
        ys += y * s;
        yc += y * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det;
    const double b = (yc * ss - ys * sc) / det;
    return std::sqrt(a * a + b * b);
}
