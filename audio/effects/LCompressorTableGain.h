#pragma once

#include "LdB.h"

// The compressor's static curve as Q24 gains for input levels -128..127 dB: unity up
// to the threshold, then falling by the slope factor per decibel until the output
// reaches the limit, then about 1 dB per dB so the output stays there.
class LCompressorTableGain {
public:
    static constexpr int kEntries = 256;

    LCompressorTableGain(const LdB<signed char>& threshold, double factor, const LdB<signed char>& limit);

    // The gain for an input level in whole decibels.
    int GetGain(int levelDb) const { return gains[levelDb + 128]; }

private:
    int gains[kEntries];
};
