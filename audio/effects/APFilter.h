#pragma once

#include "LEffectOscillator.h"
#include "LFloatDelayLine.h"

// One all-pass delay line of the reverb.
class APFilter : public LFloatDelayLine {
public:
    bool Init(int size, float feedbackValue)
    {
        feedback = feedbackValue;
        return LFloatDelayLine::Init(size);
    }

    // Feeder thread. An empty line passes the input inverted.
    float Step(float input)
    {
        if (IsEmpty())
            return -input;
        float& slot = Slot();
        const float b = LFlushDenormal(slot);
        slot = input + b * feedback;
        Advance();
        return b - input;
    }

private:
    float feedback = 0.5f;
};
