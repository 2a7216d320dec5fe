#pragma once
// Generated beat tracks shared by the detector's tests and its benchmark:
// kick patterns with hi-hats and bass at tempos from 70 to 180 BPM
// (fractional ones too), with swing and intros of silence.

#include "LSoundSource.h"
#include "LSoundSourceBase.h"
#include "MemorySource.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace beattracks {

using ::MemorySource;

struct Track {
    double bpm;
    double seconds;
    double intro;   // silence before the first beat
    double swing;   // delay of off-beat hats, as a share of half a beat
    // The hats between the beats can make the double tempo score best; such a
    // track counts as right at either tempo.
    bool octave = false;
    int rate = 44100;
};

// Kick on every beat, a hat between beats, a bass note on beats 1 and 3.
inline LSoundSource MakeTrack(const Track& t)
{
    const size_t frames = size_t(t.seconds * t.rate);
    std::vector<double> mix(frames, 0.0);
    std::mt19937 noise(7);
    std::uniform_real_distribution<double> white(-1, 1);
    const double beat = 60.0 / t.bpm;
    for (int n = 0;; ++n) {
        const double at = t.intro + n * beat;
        if (at >= t.seconds)
            break;
        const size_t start = size_t(at * t.rate);
        for (size_t i = 0; i < size_t(0.25 * t.rate) && start + i < frames; ++i) {
            const double s = double(i) / t.rate;
            const double freq = 50 + 90 * std::exp(-s * 30);
            mix[start + i] += 0.8 * std::exp(-s * 14) * std::sin(2 * M_PI * freq * s);
        }
        const size_t hat = size_t((at + beat / 2 * (1 + t.swing)) * t.rate);
        double last = 0;
        for (size_t i = 0; i < size_t(0.04 * t.rate) && hat + i < frames; ++i) {
            const double v = white(noise);
            mix[hat + i] += 0.25 * std::exp(-double(i) / t.rate * 90) * (v - last);
            last = v;
        }
        if (n % 2 == 0)
            for (size_t i = 0; i < size_t(beat * 0.9 * t.rate) && start + i < frames; ++i)
                mix[start + i] += 0.2 * std::sin(2 * M_PI * 55 * double(i) / t.rate) * std::exp(-double(i) / t.rate * 3);
    }
    std::vector<int> samples(frames * 2);
    for (size_t i = 0; i < frames; ++i)
        samples[2 * i] = samples[2 * i + 1] = int(std::lround(std::clamp(mix[i], -1.0, 1.0) * 32767)) * 16;
    return LSoundSource(new MemorySource(std::move(samples), t.rate, 2));
}

// Beat patterns whose first beat lies exactly at `intro` seconds.
enum class Pattern {
    Clicks, // a short two-tone click on every beat
    Drums,  // kick on every beat, hi-hat on every off-beat, snare on 2 and 4
    Hats,   // a hi-hat on every beat and nothing low
};

struct Beats {
    Pattern pattern;
    double bpm;
    double intro;
    double seconds = 20;
    int rate = 44100;
};

// The beat positions, in samples, of beats n = 0, 1, ...
inline double BeatSample(const Beats& t, int n)
{
    return (t.intro + n * 60.0 / t.bpm) * t.rate;
}

inline LSoundSource MakeBeats(const Beats& t)
{
    const size_t frames = size_t(t.seconds * t.rate);
    std::vector<double> mix(frames, 0.0);
    std::mt19937 noise(11);
    std::uniform_real_distribution<double> white(-1, 1);
    auto burst = [&](double at, double seconds, auto&& value) {
        const size_t start = size_t(std::ceil(at));
        for (size_t i = 0; i < size_t(seconds * t.rate) && start + i < frames; ++i)
            mix[start + i] += value((double(start + i) - at) / t.rate);
    };
    for (int n = 0; BeatSample(t, n) < double(frames); ++n) {
        const double at = BeatSample(t, n);
        if (t.pattern == Pattern::Hats) {
            double last = 0;
            burst(at, 0.05, [&](double s) {
                const double v = white(noise);
                const double out = 0.5 * std::exp(-s * 80) * (v - last);
                last = v;
                return out;
            });
            continue;
        }
        if (t.pattern == Pattern::Clicks) {
            burst(at, 0.02, [](double s) {
                return 0.7 * std::exp(-s * 400) * (std::sin(2 * M_PI * 1000 * s) + 0.5 * std::sin(2 * M_PI * 3000 * s));
            });
            continue;
        }
        burst(at, 0.3, [](double s) {
            const double phase = 2 * M_PI * (50 * s + 3 * (1 - std::exp(-s * 30)));
            return 0.8 * std::exp(-s * 12) * std::sin(phase);
        });
        if (n % 2 == 1) {
            burst(at, 0.15, [&](double s) {
                return std::exp(-s * 25) * (0.3 * white(noise) + 0.25 * std::sin(2 * M_PI * 190 * s));
            });
        }
        double last = 0;
        burst(at + 30.0 / t.bpm * t.rate, 0.05, [&](double s) {
            const double v = white(noise);
            const double out = 0.2 * std::exp(-s * 80) * (v - last);
            last = v;
            return out;
        });
    }
    std::vector<int> samples(frames * 2);
    for (size_t i = 0; i < frames; ++i)
        samples[2 * i] = samples[2 * i + 1] = int(std::lround(std::clamp(mix[i], -1.0, 1.0) * 32767)) * 16;
    return LSoundSource(new MemorySource(std::move(samples), t.rate, 2));
}

// The accuracy set: every tempo range, fractional tempos, swing and intros.
inline std::vector<Track> GeneratedSet()
{
    return {
        {70, 30, 0, 0},      {85.5, 30, 0, 0.2, true}, {95, 30, 1.5, 0},    {100.25, 30, 3, 0.2},
        {120, 30, 0, 0},     {128.5, 30, 2.25, 0}, {140, 30, 0.5, 0.3}, {160, 30, 0.3, 0},
        {174.8, 30, 0, 0},   {178, 30, 0, 0},      {179.9, 30, 0.1, 0},
    };
}

} // namespace beattracks
