#pragma once

#include "LEffectOscillator.h"

#include <memory>

// One delay line of the reverb with a one-pole low-pass in its feedback path.
// Init allocates; Step runs on the feeder thread and allocates nothing.
class CombFilter {
public:
    // False when the line cannot be allocated (it is then empty and Step gives 0).
    bool Init(int size);
    void ClearBuffer();
    void SetDamp(float d)
    {
        damp1 = d;
        damp2 = 1.0f - d;
    }
    void SetFeedback(float f) { feedback = f; }

    float Step(float input)
    {
        if (bufferSize <= 0)
            return 0.0f;
        const float y = LFlushDenormal(buffer[index]);
        memory = LFlushDenormal(y * damp2 + memory * damp1);
        buffer[index] = input + memory * feedback;
        if (++index >= bufferSize)
            index = 0;
        return y;
    }

    int GetSize() const { return bufferSize; }
    float GetFeedback() const { return feedback; }
    float GetDamp() const { return damp1; }

private:
    float feedback = 0;
    float memory = 0;
    float damp1 = 0;
    float damp2 = 0;
    int bufferSize = 0;
    int index = 0;
    std::unique_ptr<float[]> buffer;
};
