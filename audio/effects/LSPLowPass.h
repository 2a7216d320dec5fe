#pragma once

#include "LSPCutoffFilter.h"

// "Low Pass": a one-pole low-pass filter in fixed point that removes the treble
// above the cutoff frequency.
class LSPLowPass : public LSPCutoffFilter {
public:
    explicit LSPLowPass(int cutoffHz) : LSPCutoffFilter(cutoffHz) {}

    LSoundSource OpenSource(LSoundSource& upstream) override;
    void GetName(char* text) const override;
    LSoundProcessType GetSoundProcessType() const override { return kSoundProcessTypeLowPass; }
    LSoundProcess* GetNewCopy() const override { return new LSPLowPass(cutoff); }
};
