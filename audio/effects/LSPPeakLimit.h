#pragma once

#include "LSoundProcess.h"

// The look-ahead limiter that keeps a chain within a ceiling (0x7FFF0 for 16-bit
// destinations). Built on the stack by the code that opens a chain.
class LSPPeakLimit : public LSoundProcess {
public:
    explicit LSPPeakLimit(int ceiling) : ceiling(ceiling) {}

    // The upstream itself when its ceiling is not above ours; otherwise a stage.
    LSoundSource OpenSource(LSoundSource& upstream) override;

    int GetCeiling() const { return ceiling; }

private:
    int ceiling;
};
