// Deterministic test signals for the GSM codec, as 16-bit samples: a
// speech-like signal (a glottal pulse train with a wandering pitch through
// three formant resonators, syllable envelopes, pauses and noise bursts) and a
// few hard cases (silence, clipping square waves, full-scale noise).
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace gsmtest {

class Random {
public:
  explicit Random(uint32_t seed) : fState(seed * 2654435761u + 1) {}
  uint32_t Next() {
    fState ^= fState << 13;
    fState ^= fState >> 17;
    fState ^= fState << 5;
    return fState;
  }
  double Uniform() { return (Next() >> 8) * (1.0 / 16777216.0) * 2.0 - 1.0; }

private:
  uint32_t fState;
};

inline int16_t Clip16(double v) {
  return int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : std::lround(v));
}

// gain 1 peaks near -6 dBFS; larger gains clip.
inline std::vector<int16_t> SpeechLike(int samples, double gain = 1.0, uint32_t seed = 1) {
  constexpr double kRate = 8000.0;
  constexpr double kPi = 3.14159265358979323846;
  Random random(seed);
  std::vector<int16_t> out(samples);
  double phase = 0;
  double y[3][2] = {};
  const double formants[3] = {700, 1200, 2600};
  for (int n = 0; n < samples; n++) {
    const double t = n / kRate;
    const double pitch = 140 + 60 * std::sin(2 * kPi * 0.7 * t) + 20 * std::sin(2 * kPi * 3.1 * t);
    phase += pitch / kRate;
    double excitation = 0;
    if (phase >= 1) {
      phase -= 1;
      excitation = 1;
    }
    const double syllable = std::sin(kPi * std::fmod(t * 4, 1.0));
    const bool pause = std::fmod(t, 2.3) > 1.9;
    const bool fricative = std::fmod(t * 4, 1.0) > 0.8;
    double source = fricative ? 0.15 * random.Uniform() : excitation;
    double sum = 0;
    for (int f = 0; f < 3; f++) {
      const double freq = formants[f] * (1 + 0.1 * std::sin(2 * kPi * (0.5 + f) * t));
      const double r = 0.97;
      const double c = 2 * r * std::cos(2 * kPi * freq / kRate);
      const double v = source + c * y[f][0] - r * r * y[f][1];
      y[f][1] = y[f][0];
      y[f][0] = v;
      sum += v / (f + 1);
    }
    const double level = pause ? 0.0 : syllable * syllable;
    out[n] = Clip16(gain * 1400 * level * sum + 3 * random.Uniform());
  }
  return out;
}

inline std::vector<int16_t> Square(int samples, int period, int16_t amplitude) {
  std::vector<int16_t> out(samples);
  for (int n = 0; n < samples; n++)
    out[n] = (n / (period / 2)) % 2 ? int16_t(-amplitude - (amplitude == 32767)) : amplitude;
  return out;
}

inline std::vector<int16_t> Noise(int samples, double amplitude, uint32_t seed) {
  Random random(seed);
  std::vector<int16_t> out(samples);
  for (auto& s : out)
    s = Clip16(amplitude * random.Uniform());
  return out;
}

// Sweep from low to high frequency at full scale, with a DC offset.
inline std::vector<int16_t> LoudSweep(int samples) {
  std::vector<int16_t> out(samples);
  double phase = 0;
  for (int n = 0; n < samples; n++) {
    phase += (50.0 + 3900.0 * n / samples) / 8000.0;
    out[n] = Clip16(8000 + 40000 * std::sin(2 * 3.14159265358979323846 * phase));
  }
  return out;
}

} // namespace gsmtest
