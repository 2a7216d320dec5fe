#pragma once

#include <cstdint>

// The gains that fold one speaker layout into another, in the way FFmpeg's
// resampling library folds them for floating-point samples: speakers both
// layouts have pass at unity; a missing centre goes to the front pair at -3 dB
// (or the front pair to a lone centre at -3 dB each), missing surround speakers
// go to the nearest speakers present, to the front pair at -3 dB; the
// low-frequency channel is dropped unless the target has one. Gains are not
// scaled down, so a fold may exceed full scale; the limiters behind deal with it.
class LSpeakerMixMatrix {
public:
    static constexpr int kMaxSpeakers = 64;
    static constexpr double kCentreMixLevel = 0.7071067811865476;    // -3 dB
    static constexpr double kSurroundMixLevel = 0.7071067811865476;  // -3 dB
    static constexpr double kLowFrequencyMixLevel = 0.0;

    // False (and no gains) when either mask is 0.
    bool Build(std::uint64_t inMask, std::uint64_t outMask);

    int GetInputs() const { return inputs; }
    int GetOutputs() const { return outputs; }
    // The gain of input channel i in output channel o (channels in mask order).
    float GetGain(int o, int i) const { return gains[o][i]; }

    // frames interleaved frames of GetInputs() values into GetOutputs() values.
    // Feeder thread: no allocation.
    void Mix(const float* in, float* out, int frames) const;

private:
    int inputs = 0;
    int outputs = 0;
    float gains[kMaxSpeakers][kMaxSpeakers] = {};
};
