#pragma once

#include "LSoundProcessBase.h"

#include <cstdint>
#include <memory>

// A state-variable band-pass (Chamberlin form, double precision, per channel)
// whose centre sweeps in a triangle from fmin up to fmax and back; only the
// band-pass output is heard. Seeks keep the sweep and the filter state.
class LSRCWahwah : public LSoundProcessBase {
public:
    // resonance is held within 1..100 %, depth within 0..100 % and the wah
    // frequency within 0.001..10 Hz, so the sweep and the damping stay defined.
    LSRCWahwah(LSoundSource& upstream, unsigned short resonance, unsigned short depth, unsigned short centerHz,
               double wahHz);

    // Feeder thread: in place, no allocation.
    void Read(int* buffer, int frames) override;

    // The centre frequency the filter has at a frame of the sweep.
    double CenterAt(std::uint64_t frame) const;

    double GetDamping() const { return q; }
    double GetLowest() const { return fmin; }
    double GetHighest() const { return fmax; }
    double GetStep() const { return sweepStep; }
    double GetHalfPeriod() const { return halfPeriod; }
    std::uint64_t GetFrameCounter() const { return counter; }

private:
    double q;
    double fmin;
    double fmax;
    double sweepStep;   // Hz per frame
    double halfPeriod;  // frames
    // Per channel: the band-pass and low-pass outputs of the previous frame.
    std::unique_ptr<double[]> band;
    std::unique_ptr<double[]> low;
    std::uint64_t counter = 0;  // 64-bit: a whole set never wraps it
};
