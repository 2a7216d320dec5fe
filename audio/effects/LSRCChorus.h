#pragma once

#include "LEffectOscillator.h"
#include "LModulatedDelayLine.h"
#include "LSoundProcessBase.h"

// Adds to the input two voices read from one swinging delay line, their sines at
// 0.75 and 1.25 times the frequency; on even channels voice 1 is full and voice 2
// half, on odd channels the other way round.
class LSRCChorus : public LSoundProcessBase {
public:
    LSRCChorus(LSoundSource& upstream, int delayMs, double frequencyHz, int depthPercent, int gainPercent);

    // Feeder thread: in place, no allocation.
    void Read(int* buffer, int frames) override;
    // Silences the ring and forwards the seek; the oscillators carry on.
    void Seek(int frame) override;

    const LModulatedDelayLine& GetLine() const { return line; }

private:
    LModulatedDelayLine line;
    double fullGain;
    double halfGain;
    LPhaseOscillator oscillator1;
    LPhaseOscillator oscillator2;
};
