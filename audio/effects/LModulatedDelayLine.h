#pragma once

#include <memory>

// The ring of a flanger or chorus stage: c frames of delay swinging by e frames,
// c + e + 2 frames per channel, interleaved. Made when the stage is made; the rest
// runs on the feeder thread without allocation.
class LModulatedDelayLine {
public:
    static constexpr int kMaxDelayMs = 100;
    static constexpr int kMaxDepthPercent = 100;

    // delayMs is held within 0..100 and depthPercent within 0..100, so the swing
    // never reaches outside the ring nor before the current frame.
    LModulatedDelayLine(int rate, int channels, int delayMs, int depthPercent);

    // False when memory was short; the stage then passes its input unchanged.
    bool IsValid() const { return ring != nullptr; }
    int GetDelayFrames() const { return delayFrames; }
    double GetSwingFrames() const { return swingFrames; }
    int GetLength() const { return length; }

    // Silences the ring; the write index stays.
    void Clear();
    // Stores one sample at the write index (the dry input goes in first).
    void Put(int sample) { ring[index] = sample; }
    // Between the sample back frames before the write index and the one a frame
    // further back, f of the way to the latter.
    double Tap(int backFrames, double f) const
    {
        int a = index + length - backFrames * channelCount;
        if (a >= length)
            a -= length;
        int b = a - channelCount;
        if (b < 0)
            b += length;
        return ring[a] * (1.0 - f) + ring[b] * f;
    }
    void Advance()
    {
        if (++index == length)
            index = 0;
    }

private:
    int channelCount;
    int delayFrames;
    double swingFrames;
    int length;
    int index = 0;
    std::unique_ptr<int[]> ring;
};
