#pragma once
// Decoder of DS2 speech frames: code-excited linear prediction in double
// precision. Each frame carries reflection coefficients for an all-pole
// lattice and four subframes of pitch lag and gain plus combinatorially coded
// pulses. Mode 0: 12000 Hz, 41-byte frames of 288 samples; mode 6: 16000 Hz,
// 56-byte frames of 256 samples. State carries from frame to frame.

#include <cstdint>

class LDS2DataStep {
public:
    static constexpr int kMode12kHz = 0;
    static constexpr int kMode16kHz = 6;
    static constexpr int kSubframes = 4;
    static constexpr int kMaxCoefficients = 16;
    static constexpr int kMaxHistory = 300;
    static constexpr int kMaxFrameBytes = 56;
    static constexpr int kMaxFrameSamples = 288;
    static constexpr int kMaxPulses = 11;

    // The unpacked fields of one frame.
    struct Fields {
        std::uint16_t coefficient[kMaxCoefficients] = {};
        std::uint16_t lag[kSubframes] = {};
        std::uint16_t pitchGain[kSubframes] = {};
        long long pulseIndex[kSubframes] = {};
        std::uint16_t pulseGain[kSubframes] = {};
        std::uint16_t amplitude[kSubframes][kMaxPulses] = {};
    };

    LDS2DataStep();

    // Chooses mode 0 or 6; false for any other mode. State is kept.
    bool SetMode(int mode);
    int GetMode() const { return frameMode; }
    int GetFrameBytes() const { return frameBytes; }
    int GetFrameSamples() const { return samplesPerFrame; }
    int GetPendingBytes() const { return pendingBytes; }

    // Takes n bytes of a frame: a whole frame is decoded at once; a part is
    // kept until the rest arrives, which must complete exactly one frame.
    // True when the bytes were taken (Decoded() tells whether a frame is out).
    bool Read(const unsigned char* bytes, int n);
    bool Decoded() const { return decoded; }
    const std::int16_t* GetOutput() const { return output; }

    // Unpacks a whole frame, most significant bit first.
    void Split(const unsigned char* frame, Fields& fields);
    // The pulse positions of one subframe from its combinatorial index, in the
    // order found (first the highest).
    int PulsePositions(long long index, int positions[kMaxPulses]) const;
    // The lag of a subframe from the previous subframe's lag.
    int SubframeLag(int subframe, int previous, const Fields& fields) const;

private:
    std::uint32_t TakeBits(const unsigned char*& frame, int width);
    void Synthesise(const Fields& fields);

    // Bit reader.
    std::uint8_t bitByte = 0;
    std::uint8_t bitMask = 0;

    double lattice[kMaxCoefficients] = {};
    double history[kMaxHistory] = {};

    int coefficients = 16;
    int lagBits = 8;
    int pitchGainBits = 6;
    int pulseIndexBits = 40;
    int pulseGainBits = 6;
    int pulses = 11;
    int amplitudeBits = 3;
    int lowestLag = 45;
    int highestLag = 300;
    int subframeLength = 64;
    int samplesPerFrame = 256;
    int historyLength = 300;
    int lagDeltaRange = 256;
    double deemphasis = 0;

    int frameMode = kMode16kHz;
    int frameBytes = 56;
    int pendingBytes = 0;
    unsigned char pending[kMaxFrameBytes] = {};
    bool decoded = false;
    std::int16_t output[kMaxFrameSamples] = {};
};
