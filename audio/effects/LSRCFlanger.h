#pragma once

#include "LEffectOscillator.h"
#include "LModulatedDelayLine.h"
#include "LSoundProcessBase.h"

// Adds to the input one voice read from a delay line whose length swings around
// delay by depth percent with a sine; nothing is fed back.
class LSRCFlanger : public LSoundProcessBase {
public:
    LSRCFlanger(LSoundSource& upstream, int delayMs, double frequencyHz, int depthPercent, int gainPercent);

    // Feeder thread: in place, no allocation.
    void Read(int* buffer, int frames) override;
    // Silences the ring and forwards the seek; the oscillator carries on.
    void Seek(int frame) override;

    const LModulatedDelayLine& GetLine() const { return line; }
    double GetGainFactor() const { return gainFactor; }

private:
    LModulatedDelayLine line;
    double gainFactor;
    LPhaseOscillator oscillator;
};
