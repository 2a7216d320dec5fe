#pragma once

#include "LFFTFloat.h"
#include "LFFTWindow.h"
#include "LPhaseVocAnalysis.h"
#include "LSoundProcessBase.h"

#include <memory>
#include <vector>

// Phase-vocoder time stretch: changes the speed of its upstream by a ratio without
// changing its pitch. Frames of N points are analysed every Ha upstream frames; every
// spectral peak's phase is advanced for the synthesis hop Hs and the bins around it
// follow it (scaled phase locking), bins whose energy sits late in the frame are
// treated as transients, and consecutive frames are cross-faded into Hs output frames.
class LSRCPhaseVoc : public LSoundProcessBase {
public:
    static constexpr int kInputSeconds = 5;          // the input buffer holds 5 x rate frames
    static constexpr int kHighestRateHz = 768000;    // above: status 7, nothing allocated
    static constexpr int kFrameRateShift = 5;        // N is about rate / 32
    static constexpr int kPeakThresholdDecibels = -40;
    static constexpr double kTransientCentreOfGravity = 0.7;
    static constexpr double kSynthesisGainOffset = 1.2;

    // flag: positions and lengths in output frames (true) or upstream frames (false).
    // Hs = N >> hopShift. Status 1 when the input buffer cannot be allocated; the
    // stage then reads silence. Rates above kHighestRateHz give status 7.
    LSRCPhaseVoc(LSoundSource& upstream, double ratio, bool flag, int hopShift);
    // The peak ceiling of the stage over an upstream with the given one (the
    // overlapping frames may add up to twice the input).
    static int PeakCeilingOver(int upstreamCeiling);
    // The end the stage over upstream would give, without making it.
    static int EndSampleOver(const LSoundSource& upstream, double ratio, bool flag, bool tail);

    // Feeder thread: no allocation.
    void Read(int* buffer, int frames) override;
    void Seek(int position) override;
    int GetPositionSample() const override;
    int GetEndSample() const override;
    int AdjustRelativeOffset(int offset, int position) override;
    bool ControlMessage(int code, long* value) override;
    // With tail, the stage ends only after frames wholly past the upstream's end
    // are synthesised, N upstream frames later: the last sound dies away instead
    // of stopping mid-wave. Without (the default), it ends with the upstream.
    void SetPlaysTail(bool tail) { playsTail = tail; }

    // Produces the next synthesis frame of every channel.
    virtual void NextBuffer();

    int GetFFTSize() const { return n; }
    int GetSynthesisHop() const { return hopSynthesis; }
    int GetAnalysisHop() const { return hopAnalysis; }
    int GetLatency() const { return latency; }
    double GetRatio() const { return ratio; }

private:
    // Phase state and the last two synthesis frames of one channel.
    struct Channel {
        explicit Channel(int bins, int hop);
        std::vector<double> newer, older;        // 2 Hs output-ready samples from the frame centre on
        std::vector<double> synthRe, synthIm;    // the spectrum to resynthesise, bins 0 .. N/2
        std::vector<double> analysisPhase;       // previous analysis phase per bin
        std::vector<double> synthesisPhase;
        std::vector<double> storedFrequency;
        std::vector<double> lastMagnitude;
        std::vector<int> lastPeaks, lastRegionOf;
        std::vector<unsigned char> transient;
        int lastPeakCount = 0;
        bool untrackedPeaks = true;
    };

    void Restart();
    // Fills the input so that the next NextBuffer analyses the frame centred
    // on upstream frame `centre`.
    void FillWindowAround(int centre);
    void ReadUpstream(int frame, int frames);
    // The frame loaded in re and im: the windowed frame, rotated by N/2, in the real part
    // and the same frame under the time-weighted window in the imaginary part, so that
    // one transform gives both spectra. re and im are left as scratch.
    void Analyse(Channel& channel, float* re, float* im);
    void FindRegions(const Channel& channel);
    void PropagateHorizontally(Channel& channel);
    void LockPhasesVertically(Channel& channel);
    void ComputeCentresOfGravity();
    void Resynthesise(Channel* first, Channel* second);
    int* Frame(int frame) { return input.get() + static_cast<long>(frame) * channels; }

    double ratio;
    bool positionsInOutput;
    int n;     // N
    int bins;  // N / 2
    int hopSynthesis;
    int hopAnalysis;  // Hs x ratio, rounded: the first hop after a restart
    // The hop of the frame being analysed, and what the hops taken since the last
    // restart fall short of Hs x ratio apiece: the hops take turns between the
    // whole numbers around Hs x ratio, so that the stage reads its upstream at
    // exactly the ratio (a pitch-locked deck keeps its tempo, not the nearest
    // that a whole hop gives).
    int hopNow = 0;
    double hopShortfall = 0;
    double synthesisGain;
    // Single precision: the phases that carry on from frame to frame are kept in
    // double, so the transform's rounding does not accumulate.
    LFFTFloat fft;
    LHanningWindow window;
    // The window and the time-weighted window (point n times n) rounded, for loading
    // the frames.
    std::vector<float> windowFloat, timeWeightedFloat;
    std::vector<double> fadeOut;  // the older frame's share at each of the Hs frames of a pair
    // Of the 2 Hs samples resynthesised from the frame's centre on: the synthesis gain
    // under the window, and where each lies in the whole inverse transform's output
    // (bit-reversed order).
    std::vector<double> resynthesisGain;
    std::vector<unsigned> resynthesisAt;
    std::unique_ptr<int[]> input;
    int inputFrames = 0;  // capacity
    int inputPosition = 0;
    int outputPosition = 0;
    int latency = 0;  // upstream frames read beyond the frame to be played next
    bool restartPending = true;
    bool playsTail = false;
    bool delivered = false;  // frames were handed out since the last restart

    // Of the frame being analysed.
    std::vector<double> magnitude, phase, unwrapped, frequency;
    std::vector<float> singleMagnitude;  // the magnitudes as made, for the peak search
    // Sums over the bins below k of |X|^2 and Re X Re T + Im X Im T (X the spectrum,
    // T the time-weighted one): the centre of gravity of any region in two differences.
    std::vector<double> energyBelow, crossBelow;
    std::vector<int> peaks, regionStart, regionOf;
    std::vector<double> centreOfGravity;
    int peakCount = 0;
    std::vector<LockedRegion> regions;  // per peak
    // Level and angle of every bin to resynthesise.
    std::vector<double> synthesisLevel, synthesisAngle;
    // The 2 Hs samples lie in the first quarter of the inverse transform, which is then
    // made alone, in natural order.
    bool quarterResynthesis;
    // Work arrays of the transforms.
    LAlignedArray<float> workRe, workIm;
    LAlignedArray<float> rightRe, rightIm;  // stereo: the right channel's frame, loaded with the left's
    LAlignedArray<float> transformRe, transformIm;  // a transform's values in natural order

    std::vector<Channel> state;
};
