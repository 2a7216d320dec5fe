#pragma once

#include "LEffectOscillator.h"
#include "LFloatDelayLine.h"

// One delay line of the reverb with a one-pole low-pass in its feedback path.
// ClearBuffer leaves the low-pass memory as it is.
class CombFilter : public LFloatDelayLine {
public:
    void SetDamp(float d)
    {
        damp1 = d;
        damp2 = 1.0f - d;
    }
    void SetFeedback(float f) { feedback = f; }

    // Feeder thread. An empty line gives 0.
    float Step(float input)
    {
        if (IsEmpty())
            return 0.0f;
        float& slot = Slot();
        const float y = LFlushDenormal(slot);
        memory = LFlushDenormal(y * damp2 + memory * damp1);
        slot = input + memory * feedback;
        Advance();
        return y;
    }

    float GetFeedback() const { return feedback; }
    float GetDamp() const { return damp1; }

private:
    float feedback = 0;
    float memory = 0;
    float damp1 = 0;
    float damp2 = 0;
};
