#pragma once

#include "LEffectOscillator.h"

#include <memory>

// One all-pass delay line of the reverb.
class APFilter {
public:
    bool Init(int size, float feedbackValue);
    void ClearBuffer();

    float Step(float input)
    {
        if (bufferSize <= 0)
            return -input;
        const float b = LFlushDenormal(buffer[index]);
        buffer[index] = input + b * feedback;
        if (++index >= bufferSize)
            index = 0;
        return b - input;
    }

    int GetSize() const { return bufferSize; }

private:
    float feedback = 0.5f;
    std::unique_ptr<float[]> buffer;
    int bufferSize = 0;
    int index = 0;
};
