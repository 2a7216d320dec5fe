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
    void Read(int* buffer, int frames) override;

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

    signed char gainDb;
    int frequencyHz;
    double q;
    Coefficients coefficients = {};
    std::unique_ptr<History[]> history;
};
