#include "LSRCParametricEq.h"

#include "LEffectMath.h"

#include <cmath>

namespace {
constexpr double kTwoPi = 6.283185307179586;
constexpr double kDecibelsToAmplitudeExponent = 0.025;  // A = 10^(gain / 40)

// A centre at or above half the rate, or a Q that is not positive, gives poles on
// or outside the unit circle; such a band is left out (passes the sound).
bool IsUsableBand(int frequencyHz, double q, int rateHz)
{
    return frequencyHz > 0 && 2.0 * frequencyHz < rateHz && q > 0 && std::isfinite(q);
}
} // namespace

inline void LSRCParametricEq::FilterSample(const Coefficients& k, History& h, int& sample)
{
    const int x0 = sample;
    // b1 equals a1: b1 x1 - a1 y1 is one product. The x2 and y2 terms are summed
    // first: at 0 dB they cancel exactly, so the band is bit-exact.
    const double y = k.b0 * x0 + k.b1 * (h.x1 - h.y1) + (k.b2 * h.x2 - k.a2 * h.y2);
    sample = LTruncToInt(y);
    h.x2 = h.x1;
    h.x1 = x0;
    h.y2 = h.y1;
    h.y1 = y;
}

LSRCParametricEq::LSRCParametricEq(LSoundSource& source, signed char gain, int frequency, double bandQ)
    : LSoundProcessBase(source), gainDb(gain), frequencyHz(frequency), q(bandQ),
      history(std::make_unique<History[]>(channels))
{
    Rebuild();
}

void LSRCParametricEq::Rebuild()
{
    for (int c = 0; c < channels; ++c)
        history[c] = History();
    if (!IsUsableBand(frequencyHz, q, sampleRate)) {
        coefficients = {0, 0, 1, 0, 0};
        passThrough = true;
        return;
    }
    // Amplitude, angular frequency and bandwidth term.
    const double a = std::pow(10.0, gainDb * kDecibelsToAmplitudeExponent);
    const double w0 = frequencyHz * kTwoPi / sampleRate;
    const double alpha = std::sin(w0) / (2.0 * q);
    // Everything divided by a0. Dividing (rather than multiplying by 1/a0)
    //    makes a 0 dB band exactly b = a, so it passes every sample bit for bit.
    const double a0 = 1.0 + alpha / a;
    coefficients.b0 = (1.0 + alpha * a) / a0;
    coefficients.b1 = -2.0 * std::cos(w0) / a0;
    coefficients.a1 = coefficients.b1;
    coefficients.b2 = (1.0 - alpha * a) / a0;
    coefficients.a2 = (1.0 - alpha / a) / a0;
    passThrough = coefficients.b0 == 1.0 && coefficients.b1 == coefficients.a1 && coefficients.b2 == coefficients.a2;
}

void LSRCParametricEq::Read(int* buffer, int frames)
{
    upstream.Read(buffer, frames);
    if (passThrough)
        KeepHistory(buffer, frames);
    else
        Filter(buffer, frames);
}

void LSRCParametricEq::KeepHistory(const int* buffer, int frames)
{
    // Outputs equal inputs, so y1 and y2 are the last two inputs too.
    for (int c = 0; c < channels && frames > 0; ++c) {
        History& h = history[c];
        const int last = buffer[(frames - 1) * channels + c];
        h.x2 = frames > 1 ? buffer[(frames - 2) * channels + c] : h.x1;
        h.x1 = last;
        h.y2 = h.x2;
        h.y1 = h.x1;
    }
}

void LSRCParametricEq::Filter(int* buffer, int frames)
{
    const Coefficients k = coefficients;
    if (channels == 2) {
        // Both channels in one pass: their two recursions run side by side.
        History left = history[0];
        History right = history[1];
        for (int f = 0; f < frames; ++f, buffer += 2) {
            FilterSample(k, left, buffer[0]);
            FilterSample(k, right, buffer[1]);
        }
        history[0] = left;
        history[1] = right;
        return;
    }
    for (int c = 0; c < channels; ++c) {
        History h = history[c];
        int* sample = buffer + c;
        for (int f = 0; f < frames; ++f, sample += channels)
            FilterSample(k, h, *sample);
        history[c] = h;
    }
}
