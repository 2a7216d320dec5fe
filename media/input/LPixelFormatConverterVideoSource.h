#pragma once
// Converts every frame of a stream to one pixel format with the image
// library's converters, keeping the size. Frames already in that format
// pass through without a copy (a decoder's picture stays the decoder's).

#include "LVideoProcessSourceBase.h"

class LPixelFormatConverterVideoSource : public LVideoProcessSourceBase {
public:
    LPixelFormatConverterVideoSource(const LVideoSource& source, pixelformat_t target);

    bool ReadFrame(LProcessInterface& job, LVideoFrame& frame, unsigned timeout) override;

    // No direct converter between the two codes: the frames go through
    // B8G8R8A8.
    bool IsTwoStep() const { return bTwoStep; }

private:
    bool bTwoStep = false;
    LImageBuffer mIntermediate; // kept across frames
};
