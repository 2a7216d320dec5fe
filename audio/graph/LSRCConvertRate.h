#pragma once
#include "LConvertRateBase.h"
#include "LRateFilterKernel.h"
#include "LSoundProcessBase.h"

#include <cstdint>

#include <memory>

// A stage that converts its upstream to another sample rate while it is read, with a
// 63-tap polyphase filter in integer arithmetic. Buffered values are kept within 16
// bits by a shift chosen per refill (a value that rounds up to 32768 is held at
// 32767); the output is brought back to full scale.
class LSRCConvertRate : public LSoundProcessBase {
public:
    static constexpr int kTaps = 63;
    static constexpr int kHalfTaps = 31;        // taps before the centre tap
    static constexpr int kFirstSumTaps = 32;    // the two partial sums are halved before adding
    static constexpr int kBufferFrames = 32768; // plus the filter span
    static constexpr int kCompactAboveFrames = 32511;  // fewer than 257 frames of space left
    static constexpr int kStartReadIndex = 32;
    static constexpr int kStreamingProbeFrames = 64;
    static constexpr int kStreamingEndMarginFrames = 33;  // what a growing upstream may still revise
    static constexpr int kMaxBufferedValue = 0x7FFF;
    static constexpr int kMinBufferedValue = -0x8000;
    static constexpr int kUnshiftedOutputShift = 15;
    static constexpr int kDoubledCeilingLimit = 0x100000;

    // A rate not above 0 becomes 44100 with status 3; status 2 when upstream is in error.
    LSRCConvertRate(const LSoundSource& source, int rate, bool narrow, bool approximate);

    // Runs on the feeder thread: no allocation.
    void Read(int* buffer, int frames) override;
    int GetPositionSample() const override;
    int GetEndSample() const override;
    void Seek(int frame) override;
    bool ControlMessage(int code, long* value) override;

    const LConvertRateBase& GetDesign() const { return design; }

private:
    static constexpr int kSpanFrames = kBufferFrames + kTaps;

    std::int16_t* FilterPlane(int channel) { return filterValues.get() + static_cast<long>(channel) * kSpanFrames; }
    void Refill();
    void CompactBuffer();
    void RestoreRetainedFrames();
    void NormaliseFrames(int newFrames);

    LConvertRateBase design;
    int readIndex = kStartReadIndex;
    int phase = 0;
    int filled = 0;
    std::unique_ptr<int[]> readScratch;   // interleaved upstream frames of one refill
    // The buffer: the normalised frames, one 16-bit plane of kSpanFrames per channel.
    std::unique_ptr<std::int16_t[]> filterValues;
    // The 63 frames from filled on at full scale while a refill measures them, one
    // plane of 63 per channel; a seek leaves the frames it reads here.
    std::unique_ptr<int[]> retained;
    bool retainedAtFullScale = false;
    // The coefficient rows split for the filter kernel.
    std::unique_ptr<LRateSplitRow[]> splitRows;
    bool wordSums = false;
    LRateFilterRunFn filterRun;
    LRatePeakFn peakOf;
    LRateToPlanesFn toPlanes;
    int shift = 0;
    int outputShift = kUnshiftedOutputShift;
    long long rounding = (1LL << kUnshiftedOutputShift) >> 1;
};
