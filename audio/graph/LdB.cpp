/*
 * Fills the decibel tables once, converting each level to a rounded Q24 integer factor.
 */
#include "LdB.h"

#include <cmath>

namespace {
constexpr int kLowestAudibleDb = -126;
constexpr int kHeldFactor = 0x7FFFFFFF;

int Q24Factor(double exponent)
{
    const double scaled = std::pow(10.0, exponent) * kQ24Unity + 0.5;
    // Compared as a double because casting an out-of-range value to int is undefined. Power is
    // held from 22 dB up, amplitude from 43.
    return scaled >= static_cast<double>(kHeldFactor) ? kHeldFactor : static_cast<int>(scaled);
}

LdBTable BuildTable()
{
    LdBTable table{};
    for (int dB = kLowestAudibleDb; dB <= 127; ++dB) {
        table.amplitude[dB + 128] = Q24Factor(dB / 20.0);
        table.power[dB + 128] = Q24Factor(dB / 10.0);
    }
    return table;
}
} // namespace

const LdBTable& LdB<signed char>::GetTable()
{
    static const LdBTable table = BuildTable();
    return table;
}
