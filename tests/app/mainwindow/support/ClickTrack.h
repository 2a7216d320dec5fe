#pragma once
// A 16-bit WAV of clicks at a tempo (silence for tempo 0), written directly:
// the scan tests need thousands of them, and a tempo the detector can hold.
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

// Interleaved 16-bit samples as a WAV file.
inline void WriteWav16(const std::string& path, const std::vector<int16_t>& samples, int rate, int channels)
{
    const uint32_t data = uint32_t(samples.size() * 2);
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + data);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(uint16_t(channels));
    u32(uint32_t(rate));
    u32(uint32_t(rate * channels * 2));
    u16(uint16_t(channels * 2));
    u16(16);
    out.write("data", 4);
    u32(data);
    out.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(data));
}

inline void WriteClickWav(const std::string& path, double seconds, double bpm, int rate = 44100, int channels = 2)
{
    const uint32_t frames = uint32_t(seconds * rate);
    std::vector<int16_t> samples(std::size_t(frames) * std::size_t(channels));
    const double beat = bpm > 0 ? 60.0 / bpm * rate : 0;
    for (uint32_t f = 0; f < frames; ++f) {
        double value = 0;
        if (beat > 0) {
            const double into = std::fmod(double(f), beat);
            if (into < rate * 0.01)
                value = 0.8 * std::sin(2 * M_PI * 1000.0 * into / rate) * (1.0 - into / (rate * 0.01));
        }
        for (int c = 0; c < channels; ++c)
            samples[std::size_t(f) * std::size_t(channels) + std::size_t(c)] = int16_t(value * 32767);
    }
    WriteWav16(path, samples, rate, channels);
}
