#pragma once
#include "LSoundProcess.h"

// Makes the stage that brings a source to a target rate; reductions by more than 4:1
// go through a first stage to twice the target.
class LSPConvertRate : public LSoundProcess {
public:
    static constexpr int kSingleStageMaxReductionShift = 2;  // rate / 4

    LSPConvertRate(int targetRate, bool approximateRatio = false) : rate(targetRate), approximate(approximateRatio) {}

    // The source itself when it is in error or already at the target rate. When a
    // first stage is needed it replaces the caller's handle.
    LSoundSource OpenSource(LSoundSource& source) override;

private:
    int rate;
    bool approximate;
};
