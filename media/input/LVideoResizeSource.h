#pragma once
// Crops or pads every frame to a new size around the centre (black borders:
// zero bytes in packed formats, video black in YUV 4:2:0).

#include "LImgProRotoClip.h"
#include "LImgProRotoClipYUV420P.h"
#include "LVideoProcessSourceBase.h"

#include <memory>

class LVideoResizeSource : public LVideoProcessSourceBase {
public:
    LVideoResizeSource(const LVideoSource& source, int width, int height);

    bool ReadFrame(LProcessInterface& job, LVideoFrame& frame, unsigned timeout) override;

    // The part of the inner picture the canvas shows, in its coordinates.
    LRectangle GetRectangle() const { return mRect; }

private:
    LRectangle mRect;
    std::unique_ptr<LImgProRotoClip> pClip;
    std::unique_ptr<LImgProRotoClipYUV420P> pClipYUV;
};
