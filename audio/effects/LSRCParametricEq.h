#pragma once

#include "LSoundProcessBase.h"

#include <memory>

// A peaking equaliser biquad (the Audio EQ Cookbook's design) run in direct form I
// in double precision. Every channel keeps its own history, so stereo channels never
// feed into each other.
class LSRCParametricEq : public LSoundProcessBase {
public:
    LSRCParametricEq(LSoundSource& upstream, signed char gainDb, int frequencyHz, double q);

    // Computes the coefficients from gain, frequency, Q and the rate, and clears
    // the history.
    void Rebuild();

    // Feeder thread: filters in place, no allocation. A seek keeps the history.
    // A band that passes every sample unchanged (0 dB, or left out) only
    // keeps its history: its recursion would give the input back bit for bit.
    void Read(int* buffer, int frames) override;

    // The recursion over `frames` frames of this stage's channels, in place,
    // whatever the coefficients (Read skips it for a pass-through band).
    void Filter(int* buffer, int frames);
    // b0 = 1, b1 = a1 and b2 = a2 exactly: with a history that was cleared,
    // every output equals its input (the x and y terms cancel exactly).
    bool IsPassThrough() const { return passThrough; }

    struct Coefficients {
        double a1, a2, b0, b1, b2;  // divided by a0
    };
    const Coefficients& GetCoefficients() const { return coefficients; }

private:
    // One channel's history: the two previous inputs and outputs. Outputs keep
    // their fraction, so rounding never recirculates through the poles.
    struct History {
        int x1 = 0, x2 = 0;
        double y1 = 0, y2 = 0;
    };

    // One sample through one channel's history.
    static void FilterSample(const Coefficients& k, History& h, int& sample);
    // The history the recursion would leave over a pass-through block.
    void KeepHistory(const int* buffer, int frames);

    signed char gainDb;
    int frequencyHz;
    double q;
    Coefficients coefficients = {};
    bool passThrough = false;
    std::unique_ptr<History[]> history;
};
