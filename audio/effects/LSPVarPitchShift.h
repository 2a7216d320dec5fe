#pragma once

#include "LPSPoint.h"
#include "LSoundProcess.h"

#include <vector>

// Settings of the variable pitch shift (LSRCVarPitchShift): a callback, or an envelope
// of pitch points changing every `step` input frames.
class LSPVarPitchShift : public LSoundProcess {
public:
    LSoundSource OpenSource(LSoundSource& upstream) override;

    std::vector<LPSPoint> points;
    int step = 1;
    LPitchRatioCallback callback = nullptr;
    void* callbackData = nullptr;
};
