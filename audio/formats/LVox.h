#pragma once
// Dialogic (OKI) 4-bit ADPCM, the coding of ".vox" files.

class LVox {
public:
    static constexpr int kStepCount = 49;
    static constexpr int kCodeCount = 16;

    // The 49 step sizes of the OKI algorithm.
    static const int StepTable[kStepCount];
    // 16 x (2 x (c & 7) + 1) for a code c, negative when its sign bit (8) is set.
    static const int CodeTable[kCodeCount];
    // How a code moves the step index.
    static const int StepAdjustTable[kCodeCount];
};
