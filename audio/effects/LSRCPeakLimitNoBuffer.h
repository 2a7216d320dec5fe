#pragma once

#include "LSoundProcessBase.h"

// Peak limiter without look-ahead: within each block it ramps the gain down over
// up to 256 frames before the first sample over the ceiling, holds it to the last
// such sample and releases it over the next 256 frames, carrying an unfinished
// release into the next block. Adds no latency.
class LSRCPeakLimitNoBuffer : public LSoundProcessBase {
public:
    static constexpr int kRampFrames = 256;

    LSRCPeakLimitNoBuffer(LSoundSource& upstream, int ceiling);

    // Feeder thread: in place, no allocation.
    void Read(int* buffer, int frames) override;

    int GetReleaseFramesLeft() const { return releaseLeft; }
    int GetGain() const { return gain; }
    // The Q24 gain that brings a peak to nine tenths of the ceiling.
    int HoldGain(int peak) const;

private:
    void ContinueRelease(int* buffer, int frames);
    void Limit(int* buffer, int frames, int peak);
    // Applies the gain to one frame.
    void ApplyGain(int* frame, int frameGain) const;

    int ceiling;
    float targetLevel;
    int gain = 0;         // Q24, reached at the end of the last processed frame
    int releaseLeft = 0;  // 0 when no release is pending
};
