#pragma once

#include <memory>

// A ring of floats read and written at one index, the line under the reverb's
// comb and all-pass filters. Init allocates; the rest runs on the feeder thread.
class LFloatDelayLine {
public:
    // Replaces the line with size cleared values; false (and an empty line) when
    // size is not positive or memory is short.
    bool Init(int size);
    // Zeroes the line and its index.
    void ClearBuffer();
    int GetSize() const { return bufferSize; }

protected:
    bool IsEmpty() const { return bufferSize <= 0; }
    float& Slot() { return buffer[index]; }
    void Advance()
    {
        if (++index >= bufferSize)
            index = 0;
    }

private:
    std::unique_ptr<float[]> buffer;
    int bufferSize = 0;
    int index = 0;
};
