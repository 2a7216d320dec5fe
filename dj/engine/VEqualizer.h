#pragma once
// The deck's five-band equaliser. Not an effect of the effect lists: the deck
// keeps the gains and turns them into five peaking filters, the first stages
// over its track, whenever it builds its chain.

#include "LSoundSource.h"
#include "LdB.h"

// Something that wraps a source in its stage when a chain is built.
class VEffect {
public:
    // The base adds no stage: the upstream itself, one more reference.
    virtual LSoundSource OpenSource(LSoundSource& upstream) { return upstream; }

protected:
    ~VEffect() = default;
};

class VEqualizer : public VEffect {
public:
    static constexpr int kBandCount = 5;
    static constexpr int kBandFrequencyHz[kBandCount] = {60, 120, 400, 2000, 12000};
    static constexpr double kBandQ = 1.4;
    // A peaking band cut deeper than this widens until it takes the whole
    // track down with it (at -127 dB a 60 Hz band costs 3 kHz some 26 dB).
    // Deeper settings, down to the rack's -127 dB "kill", are held here: the
    // band's own frequencies go, the other bands stay.
    static constexpr signed char kDeepestCutDb = -30;

    // The five bands in order, the 12 kHz band outermost. Every band gets its
    // stage, also at 0 dB; the stages keep the gains they were built with.
    LSoundSource OpenSource(LSoundSource& upstream) override;

    // Every gain back to 0 dB.
    void Reset();

    // Band order: low, low mid, mid, high mid, high. -127 dB removes the band.
    LdB<signed char> gains[kBandCount] = {};
};
