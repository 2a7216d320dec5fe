#pragma once

#include "LSoundProcess.h"
#include "LdB.h"

class LSRCParametricEq;

// One peaking band (gain, centre frequency, Q): the building block of the deck
// equaliser and of the multi-band equaliser. It has no parameters or presets of its
// own; its owners make one, open it and may discard it.
class LSPParametricEq : public LSoundProcess {
public:
    LSPParametricEq(const LdB<signed char>& gain, int frequencyHz, double q);
    ~LSPParametricEq() override;

    // Builds a new stage over upstream and keeps it as the newest stage.
    LSoundSource OpenSource(LSoundSource& upstream) override;

    LdB<signed char> GetGain() const { return gain; }
    int GetFrequency() const { return frequency; }
    double GetQ() const { return q; }

private:
    LSoundSource stage;                     // keeps the newest stage alive
    LSRCParametricEq* stagePointer = nullptr;
    LdB<signed char> gain;
    int frequency;
    double q;
};
