#pragma once

#include "LSoundSourceBase.h"

// Silence of a given length, at the caller's rate and channel count (cut-list
// segments use it).
class LSilenceSourceBase : public LSoundSourceBase {
public:
    LSilenceSourceBase(int rate, unsigned char channels, int lengthFrames);

    // Runs on the feeder thread: writes zeros only.
    void Read(int* buffer, int frames) override;
    int GetPositionSample() const override { return position; }
    int GetEndSample() const override { return end; }
    // Any frame, without bounds.
    void Seek(int frame) override { position = frame; }

private:
    int position = 0;
    int end;
};
