#pragma once

// Turning and clipping of planar YUV 4:2:0 frames, plane by plane, with a
// fill value per plane for the parts of the rectangle outside the image.

#include "LImageBuffer.h"
#include "LRectangle.h"

#include <cstdint>

class LImgProRotoClipYUV420P {
public:
    static constexpr int kBlankLuma = 16;
    static constexpr int kBlankChroma = 128;

    int32_t angle = 0;
    LRectangle rect;
    int fillY = 0;
    int fillU = 0;
    int fillV = 0;

    // Studio-range black.
    void InitBlankColor();

    // Both buffers planar 4:2:0 and top-down; the destination has the
    // rectangle's size. Anything else leaves the destination untouched.
    void ProcessImage(LImageBuffer& dst, const LImageBuffer& src) const;

    // One 8-bit plane turned by the object's angle and clipped to `rect`.
    void ProcessPlane(uint8_t* dst, int32_t dstWidth, unsigned long dstStride, int32_t dstHeight, const uint8_t* src,
                      int32_t srcWidth, unsigned long srcStride, int32_t srcHeight, const LRectangle& rect,
                      int fill) const;
};
