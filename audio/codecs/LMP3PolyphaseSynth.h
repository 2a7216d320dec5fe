#pragma once


// The polyphase synthesis filterbank of MPEG audio: 32 subband samples per
// channel and time slot in, 32 output samples out, in the system's sample
// scale (full scale 2^19, scale built into the matrix).
class LMP3PolyphaseSynth {
public:
    static constexpr int kHistoryPerChannel = 2048;
    static constexpr int kResetPosition = 1088;
    static const float D[512];
    static constexpr float kSampleScale = 524288.0f;  // 2^19, full scale of the system's samples

    LMP3PolyphaseSynth();
    ~LMP3PolyphaseSynth();
    LMP3PolyphaseSynth(const LMP3PolyphaseSynth&) = delete;
    LMP3PolyphaseSynth& operator=(const LMP3PolyphaseSynth&) = delete;

    void Reset();

    // subbands: 32 values of channel 0, then 32 of channel 1 (read only when
    // stereo); writes 32 frames (interleaved when stereo). Real-time safe: no
    // allocation, no locks.
    void Synthesize(const float* subbands, int* out, bool stereo);

    // The 64 new values of one channel's history from its 32 subband samples.
    static void MatrixMultiply(float* history, const float* subbands);
    // Windowing of 1 or 2 channels whose newest vector starts at `history`.
    static void VectorWindowSum(const float* history, int* out, int channels);

    float* mHistory;  // 2 x 2048
    int mPosition = kResetPosition;
};
