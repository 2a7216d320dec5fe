#pragma once

#include "LFFTConvolver.h"
#include "LSoundProcessBase.h"

#include <memory>

class LSPEq;

// The FFT equaliser: the curve of an LSPEq turned into a linear-phase FIR filter of
// 4094 taps. It reads its upstream 2047 frames ahead and holds the filter's whole
// history in front of each 8192-frame block, so output frame n is input frame n
// filtered (the filter's delay is compensated) and each block is filtered at once by
// overlap-save over large transforms.
class LSRCEq : public LSoundProcessBase {
public:
    static constexpr int kTaps = 4094;
    static constexpr int kCentreTap = 2047;  // the filter's delay in frames
    static constexpr int kHistoryFrames = 4095;
    static constexpr int kBlockFrames = 8192;
    static constexpr int kBufferFrames = kHistoryFrames + kBlockFrames;  // 12287
    static constexpr int kFilterTransformBits = 13;  // 8192 points: two transforms per block and channel pair
    // Frames the upstream stands ahead of the next output when a block starts.
    static constexpr int kUpstreamLeadFrames = kBlockFrames + kCentreTap + 1;  // 10240

    LSRCEq(LSoundSource& upstream, const LSPEq& settings);

    // Feeder thread: no allocation; any number of frames.
    void Read(int* buffer, int frames) override;
    // Refills the buffer around the new position and filters its block afresh;
    // no allocation.
    void Seek(int frame) override;
    int GetPositionSample() const override;

    // The kernel's taps (for tests and the editors' display).
    const double* GetKernel() const { return kernel.get(); }
    // A flat unity curve: the samples are delivered as they are, bit for bit,
    // instead of through the filters' rounding.
    bool IsPassThrough() const { return passThrough; }

private:
    void DesignKernel(const LSPEq& settings);
    int* Frame(int index) const { return frames.get() + static_cast<long>(index) * channels; }
    void FilterBlock();
    void NextBlock();

    std::unique_ptr<double[]> kernel;
    std::unique_ptr<int[]> frames;      // kBufferFrames x channels
    std::unique_ptr<int[]> filtered;    // kBlockFrames x channels: the current block filtered
    LFFTConvolver convolver;
    int blockPosition = 0;
    bool passThrough = false;
};
