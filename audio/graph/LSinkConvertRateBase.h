#pragma once
#include "LConvertRateBase.h"
#include "LRateFilterKernel.h"
#include "LSoundSink.h"

#include <cstdint>
#include <memory>

// A sink that takes audio at one rate and writes it on to a downstream sink at that
// sink's rate, with a 15-tap polyphase filter on 16-bit values. What it still holds
// is flushed on Seek and on destruction. Held values within 16 bits (graph audio up
// to full scale) go through the vector filter kernel of the converting source,
// others through a plain 64-bit loop with the same results.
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
    // The 15 taps sit in the kernel's 64-tap row from here, so that its first sum
    // (taps 0-31) holds the first 8; the planes start as many frames early.
    static constexpr int kRowLeadTaps = LRateSplitRow::kFirstSumTaps - kFirstSumTaps;
    static constexpr int kPlaneFrames = kRowLeadTaps + kInputFrames + LRateSplitRow::kPaddedTaps;

    void AppendFrames(const int* buffer, int frames, int inputShift);
    void Flush();
    void Filter();
    // Frames from tap start a while it is below limit, into the output buffer from
    // outFrames on, which is written to the downstream whenever it is full.
    void FilterPlanes(int& a, int limit, int& outFrames);
    void FilterWide(int& a, int limit, int& outFrames);
    void OutputFrameMade(int& outFrames);
    void RestartHistory();

    LConvertRateBase design;
    LSoundSink downstream;
    int heldValues = 0;
    unsigned phase = 0;
    int skipFrames = 0;   // a large downward step that passed the held frames
    std::unique_ptr<int[]> input;
    std::unique_ptr<int[]> output;
    std::unique_ptr<LRateSplitRow[]> splitRows;
    bool wordSums = false;
    LRateFilterRunFn filterRun;
    LRatePeakFn peakOf;
    LRateToPlanesFn toPlanes;
    std::unique_ptr<std::int16_t[]> planes;  // the held values, one plane per channel
};
