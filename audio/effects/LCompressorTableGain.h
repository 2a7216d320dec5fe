#pragma once

#include "LdB.h"

#include <vector>

// One point of a drawn curve: an input level and the output level it gives.
struct LCompressorCurvePoint {
    float inputDb;
    float outputDb;
};

// The compressor's static curve as Q24 gains for input levels -128..127 dB: unity up
// to the threshold, then falling by the slope factor per decibel until the output
// reaches the limit, then about 1 dB per dB so the output stays there.
class LCompressorTableGain {
public:
    static constexpr int kEntries = 256;

    LCompressorTableGain(const LdB<signed char>& threshold, double factor, const LdB<signed char>& limit);
    // The gains of a curve drawn by points in ascending order of input: the
    // output level is read off the straight lines between them, and before
    // the first and after the last point it moves 1 dB per dB. Fewer than two
    // points give unity everywhere. Gains above kHighestCurveGainDb are cut.
    explicit LCompressorTableGain(const std::vector<LCompressorCurvePoint>& curve);
    static constexpr int kHighestCurveGainDb = 24;

    // The gain for an input level in whole decibels.
    int GetGain(int levelDb) const { return gains[levelDb + 128]; }

private:
    int gains[kEntries];
};
