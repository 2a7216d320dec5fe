#pragma once

#include "LPSPoint.h"
#include "LSoundProcessBase.h"

#include <memory>
#include <vector>

// Resampling whose rate may change at every output frame: each output frame moves the
// input position P on by a ratio (above 1 faster and higher), and the sample is read
// between input frames by four-point cubic Lagrange interpolation. The ratio comes
// from a callback or from a piecewise-linear envelope of pitch points.
class LSRCVarPitchShift : public LSoundProcessBase {
public:
    // Ratios are held within these limits, so that P never runs backwards and a
    // read always makes progress.
    static constexpr double kLowestRatio = 1.0 / 64;
    static constexpr double kHighestRatio = 64.0;
    // Input frames the stage holds for one read; longer spans are read in pieces.
    static constexpr int kBufferFrames = 4 * kMaxReadFrames + 8;

    // The envelope of points (copied), changing only every `step` input frames.
    LSRCVarPitchShift(LSoundSource& upstream, const std::vector<LPSPoint>& points, int step);
    // The callback gives the ratios; the points are kept for it to use.
    LSRCVarPitchShift(LSoundSource& upstream, LPitchRatioCallback callback, void* data,
                      const std::vector<LPSPoint>& points);

    // The point envelope as a callback; data is the stage.
    static double GetPitchChangeRatio(int frame, double inputPosition, void* data);

    // Feeder thread: no allocation.
    void Read(int* buffer, int frames) override;
    void Seek(int position) override;
    int GetPositionSample() const override { return outputPosition; }
    int GetEndSample() const override { return endSample; }

    double GetInputPosition() const { return inputPosition; }
    const std::vector<LPSPoint>& GetPoints() const { return points; }

private:
    void Start();
    double Ratio(int frame, double at);
    // Fills the buffer from input frame first - 1 on; frames before 0 are silence.
    void FillBuffer(int first, int frames);
    int Interpolate(const int* b, double t) const;

    double inputPosition = 0;  // P
    int outputPosition = 0;
    std::vector<LPSPoint> points;
    int step = 1;
    int endSample = 0;
    LPitchRatioCallback callback;
    void* callbackData;
    std::size_t segment = 0;  // the envelope segment tried first
    std::unique_ptr<int[]> frameBuffer;  // kBufferFrames x channels
};
