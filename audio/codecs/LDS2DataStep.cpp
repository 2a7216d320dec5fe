/*
 * Decodes DS2 speech frames into 16-bit samples, with the bit layout and ranges chosen by SetMode.
 * Read gathers a whole frame, Split unpacks its bits into Fields, and Synthesise builds each
 * subframe's excitation from past excitation and pulses, filters it through the lattice and
 * de-emphasises the result into output. History, lattice and de-emphasis state carry over from
 * frame to frame, so frames must be given in stream order.
 */
#include "LDS2DataStep.h"

#include "LDS2Tables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double kDeemphasis = 0.1;
constexpr int kOutputLimit = 32767;
constexpr int kMode0LagField = 24;
constexpr int kMode0LagValues = 151; // 186 - 36 + 1
constexpr int kMode0LagDeltas = 48;
constexpr long long kMode0IndexLimit = 1473109703; // B(72, 7) - 1

const std::uint8_t kMode0Widths[14] = {5, 5, 4, 4, 4, 4, 4, 4, 3, 3, 3, 3, 3, 3};
const std::uint8_t kMode6Widths[16] = {7, 7, 6, 6, 5, 5, 5, 5, 5, 4, 4, 4, 4, 3, 3, 3};

// B(n, k), n over k, in 64 bits; 0 when k > n or n < 0.
long long Binomial(int n, int k)
{
    if (n < 0 || k < 0 || k > n)
        return 0;
    long long b = 1;
    // The division leaves no remainder, since b is B(n - k + i, i) after each step: B(5, 2) goes 4
    // / 1 = 4, then 4 * 5 / 2 = 10.
    for (int i = 1; i <= k; ++i)
        b = b * (n - k + i) / i;
    return b;
}

} // namespace

LDS2DataStep::LDS2DataStep() { SetMode(kMode16kHz); }

bool LDS2DataStep::SetMode(int mode)
{
    // The widths must fill the frame exactly: 52 coefficient bits, 4 * 63 subframe bits and the
    // 24-bit lag field make 328 bits, or 41 bytes. At 16 kHz, 76 + 4 * 93 bits make 56 bytes.
    if (mode == kMode12kHz) {
        coefficients = 14;
        lagBits = 0;
        pitchGainBits = 5;
        pulseIndexBits = 31;
        pulseGainBits = 6;
        pulses = 7;
        amplitudeBits = 3;
        lowestLag = 36;
        highestLag = 186;
        subframeLength = 72;
        samplesPerFrame = 288;
        historyLength = 186;
        lagDeltaRange = 48;
        frameBytes = 41;
    } else if (mode == kMode16kHz) {
        coefficients = 16;
        lagBits = 8;
        pitchGainBits = 6;
        pulseIndexBits = 40;
        pulseGainBits = 6;
        pulses = 11;
        amplitudeBits = 3;
        lowestLag = 45;
        highestLag = 300;
        subframeLength = 64;
        samplesPerFrame = 256;
        historyLength = 300;
        lagDeltaRange = 256;
        frameBytes = 56;
    } else {
        return false;
    }
    frameMode = mode;
    return true;
}

bool LDS2DataStep::Read(const unsigned char* bytes, int n)
{
    decoded = false;
    if (pendingBytes == 0 && n == frameBytes) {
        Fields fields;
        Split(bytes, fields);
        Synthesise(fields);
        decoded = true;
        return true;
    }
    if (pendingBytes == 0) {
        if (n <= 0 || n > frameBytes)
            return false;
        std::memcpy(pending, bytes, size_t(n));
        pendingBytes = n;
        return true;
    }
    if (pendingBytes + n != frameBytes)
        return false;
    std::memcpy(pending + pendingBytes, bytes, size_t(n));
    pendingBytes = 0;
    Fields fields;
    Split(pending, fields);
    Synthesise(fields);
    decoded = true;
    return true;
}

std::uint32_t LDS2DataStep::TakeBits(const unsigned char*& frame, int width)
{
    std::uint32_t value = 0;
    for (int i = 0; i < width; ++i) {
        // bitByte and bitMask outlive the call, so a field can start inside a byte: after 5 bits
        // of 0xB4 give 22, the next field starts at mask 0x04.
        if (bitMask == 0) {
            bitByte = *frame++;
            bitMask = 0x80;
        }
        value = (value << 1) | ((bitByte & bitMask) ? 1u : 0u);
        bitMask = static_cast<std::uint8_t>(bitMask >> 1);
    }
    return value;
}

void LDS2DataStep::Split(const unsigned char* frame, Fields& f)
{
    bitMask = 0;
    const std::uint8_t* widths = frameMode == kMode12kHz ? kMode0Widths : kMode6Widths;
    for (int c = 0; c < coefficients; ++c)
        f.coefficient[c] = static_cast<std::uint16_t>(TakeBits(frame, widths[c]));
    for (int s = 0; s < kSubframes; ++s) {
        if (lagBits)
            f.lag[s] = static_cast<std::uint16_t>(TakeBits(frame, lagBits));
        f.pitchGain[s] = static_cast<std::uint16_t>(TakeBits(frame, pitchGainBits));
        // TakeBits returns at most 32 bits, so a 40-bit index is read as its top 8 bits and then
        // its lower 32.
        const int high = pulseIndexBits > 32 ? pulseIndexBits - 32 : 0;
        const long long top = high ? TakeBits(frame, high) : 0;
        f.pulseIndex[s] = (top << (pulseIndexBits - high)) | TakeBits(frame, pulseIndexBits - high);
        f.pulseGain[s] = static_cast<std::uint16_t>(TakeBits(frame, pulseGainBits));
        for (int p = 0; p < pulses; ++p)
            f.amplitude[s][p] = static_cast<std::uint16_t>(TakeBits(frame, amplitudeBits));
    }
    if (frameMode == kMode12kHz) {
        // All four lags share one number, first + 151 * (d1 + 48 * (d2 + 48 * d3)): 1000 gives 94,
        // then 6, 0 and 0.
        std::uint32_t x = TakeBits(frame, kMode0LagField);
        f.lag[0] = static_cast<std::uint16_t>(x % kMode0LagValues);
        x /= kMode0LagValues;
        for (int s = 1; s < kSubframes; ++s) {
            f.lag[s] = static_cast<std::uint16_t>(x % kMode0LagDeltas);
            x /= kMode0LagDeltas;
        }
    }
}

int LDS2DataStep::PulsePositions(long long index, int positions[kMaxPulses]) const
{
    const bool mode0 = frameMode == kMode12kHz;
    const long long limit = mode0 ? kMode0IndexLimit : Binomial(64, 11);
    index = std::clamp(index, 0LL, limit);
    int n = mode0 ? subframeLength - 1 : subframeLength;
    int found = 0;
    // Each pulse takes the largest n whose B(n, k) does not exceed what is left of the index,
    // which makes the positions fall strictly. Index 0 in the 12 kHz mode gives 6, 5, 4, 3, 2, 1,
    // 0.
    for (int k = pulses; k >= 1; --k) {
        while (n > 0 && Binomial(n, k) > index)
            --n;
        positions[found++] = n;
        index -= Binomial(n, k);
    }
    return found;
}

int LDS2DataStep::SubframeLag(int subframe, int previous, const Fields& f) const
{
    if (subframe == 0)
        return lowestLag + f.lag[0];
    // With 48 deltas the window runs from previous - 23 to previous + 24, moved to stay within the
    // lag range: 130 and delta 6 give 107 + 6 = 113. At 16 kHz both bounds are 45, so the previous
    // lag has no effect.
    const int base = std::clamp(previous - lagDeltaRange / 2 + 1, lowestLag, highestLag - lagDeltaRange + 1);
    return std::min(base + f.lag[subframe], highestLag);
}

void LDS2DataStep::Synthesise(const Fields& f)
{
    const bool mode0 = frameMode == kMode12kHz;
    double k[kMaxCoefficients];
    for (int c = 0; c < coefficients; ++c)
        k[c] = mode0 ? DS2SinesArcsines[c][f.coefficient[c] & 31] : DS2Arcsines[c][f.coefficient[c] & 255];
    const double* pitchGains = mode0 ? DS2StraightTwo : DS2CosineParabolic;
    const double* pulseGains = mode0 ? DS2ExponentTwo : DS2ExponentOne;
    const double* amplitudes = mode0 ? DS2StraightThree : DS2StraightOne;
    const int H = historyLength;
    const int L = subframeLength;
    const int M = coefficients;

    double frame[kMaxFrameSamples];
    int lag = 0;
    for (int s = 0; s < kSubframes; ++s) {
        lag = SubframeLag(s, lag, f);
        const double g = pitchGains[f.pitchGain[s]];
        double e[kMaxFrameSamples];
        // The current subframe is not in history yet, so samples past one lag repeat the last
        // period. Two periods are enough, as even the lowest lag of 36 then covers the 72-sample
        // subframe.
        for (int j = 0; j < L; ++j)
            e[j] = g * (j < lag ? history[H - lag + j] : history[H - 2 * lag + j]);

        int positions[kMaxPulses];
        const int found = PulsePositions(f.pulseIndex[s], positions);
        const double G = pulseGains[f.pulseGain[s]];
        for (int j = 0; j < found; ++j) {
            // A 16 kHz index clamped to B(64, 11) gives position 64, one past the subframe, which
            // is dropped here.
            if (positions[j] >= 0 && positions[j] < L)
                e[positions[j]] += G * amplitudes[f.amplitude[s][j] & 7];
        }

        // Later subframes predict from the excitation, not from the filtered speech, so e is
        // stored as it enters the lattice.
        std::memmove(history, history + L, sizeof(double) * size_t(H - L));
        std::memcpy(history + H - L, e, sizeof(double) * size_t(L));

        for (int j = 0; j < L; ++j) {
            double v = e[j] - k[M - 1] * lattice[M - 1];
            // Going down, each stage reads lattice[m] as the previous sample left it, before the
            // next stage overwrites it.
            for (int m = M - 2; m >= 0; --m) {
                v -= k[m] * lattice[m];
                lattice[m + 1] = lattice[m] + k[m] * v;
            }
            lattice[0] = v;
            frame[s * L + j] = v;
        }
    }
    for (int i = 0; i < samplesPerFrame; ++i) {
        deemphasis = frame[i] + kDeemphasis * deemphasis;
        // A damaged file can drive the filters to infinity; such samples come
        // out as silence instead of an undefined conversion.
        const double rounded = std::floor(deemphasis + 0.5);
        output[i] = std::isnan(rounded)
                        ? 0
                        : static_cast<std::int16_t>(std::clamp(rounded, double(-kOutputLimit), double(kOutputLimit)));
    }
}
