#pragma once
// Turns every frame by a multiple of 90 degrees and cuts a rectangle out of
// the turned picture (an all-zero rectangle: the whole turned picture). The
// display aspect is cleared: the turned picture has square pixels.

#include "LImgProRotoClip.h"
#include "LImgProRotoClipYUV420P.h"
#include "LVideoProcessSourceBase.h"

#include <memory>

class LRotoClipSource : public LVideoProcessSourceBase {
public:
    LRotoClipSource(const LVideoSource& source, int angle, const LRectangle& rect);

    bool ReadFrame(LProcessInterface& job, LVideoFrame& frame, unsigned timeout) override;

    int GetAngle() const { return pClipYUV ? pClipYUV->angle : pClip->angle; }

private:
    std::unique_ptr<LImgProRotoClip> pClip;
    std::unique_ptr<LImgProRotoClipYUV420P> pClipYUV;
};
