#pragma once

#include "LSoundProcess.h"

// The limiter without look-ahead that guards the output devices: no latency.
class LSPPeakLimitNoBuffer : public LSoundProcess {
public:
    explicit LSPPeakLimitNoBuffer(int ceiling) : ceiling(ceiling) {}

    // Always a new stage.
    LSoundSource OpenSource(LSoundSource& upstream) override;

    int GetCeiling() const { return ceiling; }

private:
    int ceiling;
};
