#pragma once
#include "LConvertRateBase.h"
#include "LSoundSink.h"

#include <memory>

// A sink that takes audio at one rate and writes it on to a downstream sink at that
// sink's rate, with a 15-tap polyphase filter on 16-bit values. What it still holds
// is flushed on Seek and on destruction.
class LSinkConvertRateBase : public LSoundSinkBase {
public:
    static constexpr int kTaps = 15;
    static constexpr int kFirstSumTaps = 8;
    static constexpr int kHistoryFrames = 7;   // zeros before the first frame
    static constexpr int kFlushFrames = 8;     // zeros that push the last frames out
    static constexpr int kInputShift = 4;      // graph scale -> 16-bit scale
    static constexpr int kOutputShift = 11;    // Q16 taps, halved sums, back to graph scale
    static constexpr int kOutputRounding = 1024;
    static constexpr int kMillisecondsPerSecond = 1000;

    LSinkConvertRateBase(const LSoundSink& downstream, int inRate, bool approximate);
    ~LSinkConvertRateBase() override;

    // At most 8192 frames per call; returns frames.
    int Write(const int* buffer, int frames) override;
    void Seek(int frame) override;

    const LConvertRateBase& GetDesign() const { return design; }

private:
    static constexpr int kMaxWriteFrames = 8192;
    static constexpr int kInputFrames = kMaxWriteFrames + kTaps;

    void AppendFrames(const int* buffer, int frames, int inputShift);
    void Flush();
    void Filter();
    void RestartHistory();

    LConvertRateBase design;
    LSoundSink downstream;
    int heldValues = 0;
    unsigned phase = 0;
    int skipFrames = 0;   // a large downward step that passed the held frames
    std::unique_ptr<int[]> input;
    std::unique_ptr<int[]> output;
};
