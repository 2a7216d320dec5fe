#pragma once
#include "LConvertRateBase.h"
#include "LSoundProcessBase.h"

#include <memory>

// A stage that converts its upstream to another sample rate while it is read, with a
// 63-tap polyphase filter in integer arithmetic. Buffered values are kept within 16
// bits by a shift chosen per refill; the output is brought back to full scale.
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

    int* Plane(int channel) { return frameBuffer.get() + static_cast<long>(channel) * kSpanFrames; }
    void Refill();
    void CompactBuffer();
    void RestoreRetainedFrames();
    int ReadUpstreamInto(int firstFrame, int frames);
    void NormaliseFrames(int firstFrame, int count);

    LConvertRateBase design;
    int readIndex = kStartReadIndex;
    int phase = 0;
    int filled = 0;
    std::unique_ptr<int[]> frameBuffer;   // one plane per channel, kSpanFrames each
    std::unique_ptr<int[]> readScratch;   // interleaved upstream frames of one refill
    int shift = 0;
    int outputShift = kUnshiftedOutputShift;
    long long rounding = (1LL << kUnshiftedOutputShift) >> 1;
};
