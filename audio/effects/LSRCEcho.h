#pragma once

#include "LSoundProcessBase.h"

#include <memory>

// A feedback delay line over the interleaved samples: each sample meets the sample
// of its own channel one delay earlier, times the feedback, and both the output and
// the line take the sum.
class LSRCEcho : public LSoundProcessBase {
public:
    static constexpr int kMinDelaySamples = 20;

    // gainPercent is held within 1..99 and timeMs within 1..4000.
    LSRCEcho(LSoundSource& upstream, int gainPercent, int timeMs);

    // Feeder thread: in place, no allocation.
    void Read(int* buffer, int frames) override;
    // Silences the pending repeats and forwards the seek.
    void Seek(int frame) override;

    int GetDelayLength() const { return delayLength; }
    int GetFeedback512() const { return feedback; }
    int GetGain() const { return gain; }
    int GetTime() const { return time; }

private:
    int delayLength;
    std::unique_ptr<int[]> delay;
    int writeIndex = 0;
    int feedback;
    int gain;
    int time;
};
