#pragma once
// Finds the tempo and first beat of a track: ten filtered bands plus the mono
// signal each give onsets (sudden rises of short-term energy); the spectrum of
// the merged onset signal gives tempo candidates between 70 and 180 BPM, each
// refined in 0.05 BPM steps together with the beat phase against all onsets.
// The grid is then settled on the low bands (kick and bass): the tempo or its
// half or double, whichever has onsets on its beats and beats on its onsets,
// with the period fitted through those onsets; the first beat is where the
// mono energy, folded over that period, rises most.

#include "LProcessBPMDetectionData.h"
#include "LProcessInterface.h"

#include <memory>
#include <vector>

// The analysed signals: ten bands from below 80 Hz to above 8000 Hz, then the
// mono signal itself.
enum subband_t : int {
    kBandBelow80 = 0,
    kBand80to160,
    kBand160to320,
    kBand320to640,
    kBand640to1280,
    kBand1280to2560,
    kBand2560to4000,
    kBand4000to6000,
    kBand6000to8000,
    kBandAbove8000,
    kBandMono,
    kBandCount,
};

class LBeatDetection {
public:
    static constexpr int kAnalysedSamples = 13230000; // 300 s at 44.1 kHz
    static constexpr int kBlockSamples = 8192;
    static constexpr double kLowestBPM = 70;
    static constexpr double kHighestBPM = 180;

    // mono: the track mixed to one channel; results go into record.
    LBeatDetection(LProcessSoundSourceBPMDetectionData& record, const LSoundSource& mono);

    // Samples between envelope frames and samples per envelope frame (a
    // whole number of hops, about 100 ms).
    int GetHop() const { return hop; }
    int GetWindow() const { return window; }
    int GetFrames() const { return frames; }

    // Reads the analysed stretch of the track (at most kAnalysedSamples mono
    // samples) once, runs the ten band filters side by side over it and keeps
    // the energy of every band per hop. False when a stop ended it.
    bool AnalyseBands(LProcessInterface& job);
    // Appends one band's onsets; false when a stop ended it (nothing added).
    bool ProcessBand(LProcessInterface& job, subband_t band);
    // Turns the onsets into bpm and offset; false when a stop ended it.
    bool CombineBeats(LProcessInterface& job);

    // The tempo of a spectrum bin of an N-point transform.
    double BinTempo(int bin, int points) const;

    static constexpr int kPhases = 100;
    // How well onsets (positions, strengths) fall on a beat of period P at
    // each of the kPhases phases p * step: the mean over the onsets of the
    // strength times 1 - d / (P / 2), d the distance around the beat from the
    // onset to the phase. O(n + kPhases): each onset's share is piecewise
    // linear in p and is added as a few runs of a constant and a slope.
    static void ScorePhases(const int* positions, const double* strengths, size_t n, int P, int step,
                            double scores[kPhases]);

    // A beat grid: the period in samples and the position of one beat.
    struct Grid {
        double period = 0;
        double beat = 0;
    };
    // The grid that best fits onsets near the beats of a first guess: each
    // onset within a quarter (then an eighth) of a beat of the guess is given
    // its beat number and a line is fitted through them, weighted by
    // strength. False when fewer than two beats hold an onset.
    static bool FitGrid(const int* positions, const double* strengths, size_t n, Grid& grid);

private:
    struct Fit;
    Fit FitBand(int band, double tempo) const;
    void PickOnsets(const std::vector<double>& env, int rise, int band);
    std::vector<double> OnsetSignal() const;
    void Refine(LProcessInterface& job, const std::vector<double>& candidates, bool& stopped);
    void SettleBeat();
    double SharpestRise(const Grid& grid) const;
    void SetProgress(double value) const;

    LProcessSoundSourceBPMDetectionData& record;
    LSoundSource mono;
    int rate;
    int hop;
    int window;
    int frames = 0;
    double refineHalfRange = 2;
    // Sum of squares of every band's signal per hop (frames values a band).
    std::unique_ptr<float[]> energy[kBandCount];
    // The onsets of each band as flat arrays, filled by CombineBeats.
    std::vector<int> positions[kBandCount];
    std::vector<double> strengths[kBandCount];
    int bestBand = -1; // of the coarse refinement
    std::vector<double> envelope, rises; // of the band being picked
};

// 0 done, 1 stopped, 2 failed (no usable source, or a track of 2 s or more
// without any onset).
LProcessResult Process(LProcessInterface& job, LProcessSoundSourceBPMDetectionData& record);
LProcessResult Process(LProcessInterface& job, LProcessBPMDetectionData& record);
