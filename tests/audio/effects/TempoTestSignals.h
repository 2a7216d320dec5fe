#pragma once

// Signals and measurements shared by the tempo stage tests.
#include "EffectTestSources.h"

#include <cmath>
#include <vector>

constexpr double kTestAmplitude = 0x40000;  // half of full scale

// An interleaved sine of the given frequency on every channel.
inline std::vector<int> SineValues(double hz, int frames, int channelCount, int rate = 44100)
{
    std::vector<int> values(static_cast<std::size_t>(frames) * channelCount);
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channelCount; ++c)
            values[static_cast<std::size_t>(f) * channelCount + c] =
                static_cast<int>(kTestAmplitude * std::sin(2 * M_PI * hz * f / rate));
    return values;
}

// The frequency of one channel of a steady tone between frames first and last: rising
// zero crossings, placed between samples by linear interpolation, counted over the
// span they cover.
inline double MeasuredFrequency(const std::vector<int>& values, int channelCount, int channel, int first, int last,
                                int rate = 44100)
{
    double firstCrossing = -1;
    double lastCrossing = -1;
    int crossings = 0;
    for (int f = first + 1; f < last; ++f) {
        const double a = values[static_cast<std::size_t>(f - 1) * channelCount + channel];
        const double b = values[static_cast<std::size_t>(f) * channelCount + channel];
        if (a < 0 && b >= 0) {
            const double at = f - 1 + (-a) / (b - a);
            if (firstCrossing < 0)
                firstCrossing = at;
            lastCrossing = at;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0;
    return (crossings - 1) * rate / (lastCrossing - firstCrossing);
}

// Root mean square of one channel between two frames.
inline double RootMeanSquare(const std::vector<int>& values, int channelCount, int channel, int first, int last)
{
    double sum = 0;
    for (int f = first; f < last; ++f) {
        const double v = values[static_cast<std::size_t>(f) * channelCount + channel];
        sum += v * v;
    }
    return std::sqrt(sum / (last - first));
}

// A value source that keeps every position it was sought to.
class SeekLogSource : public LValuesSource {
public:
    using LValuesSource::LValuesSource;
    void Seek(int frame) override
    {
        seeks.push_back(frame);
        LValuesSource::Seek(frame);
    }
    std::vector<int> seeks;
};
