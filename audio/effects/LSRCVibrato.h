#pragma once

#include "LSoundProcessBase.h"

#include <cstdint>
#include <memory>

// Reads the sound through a delay line whose length swings between 0 and 2A frames
// with a sine, interpolating between neighbouring frames with a first-order
// all-pass; the audio is A frames late on average. Seeks keep the line and the
// swing.
class LSRCVibrato : public LSoundProcessBase {
public:
    // frequency is held within 1..15 Hz and depth within 0.01..0.9 semitone, which
    // bound the line.
    LSRCVibrato(LSoundSource& upstream, double frequencyHz, double depthSemitones);

    // Feeder thread: in place, no allocation.
    void Read(int* buffer, int frames) override;

    int GetSwingFrames() const { return swing; }
    int GetLineFrames() const { return lineFrames; }
    std::uint64_t GetFrameCounter() const { return counter; }

private:
    // The sample of channel c from back frames ago (0: the current frame).
    int& LineSample(int back, int c)
    {
        int frame = front + back;
        if (frame >= lineFrames)
            frame -= lineFrames;
        return line[static_cast<long>(frame) * channels + c];
    }

    int swing;        // A
    int lineFrames;   // 2A + 2
    double step;      // cycles per frame
    std::unique_ptr<int[]> line;  // a ring; front is the newest frame
    int front = 0;
    std::unique_ptr<double[]> previous;
    std::uint64_t counter = 0;  // 64-bit: a whole set never wraps it
};
