#pragma once

// Turns an image by a quarter-turn multiple and cuts a rectangle out of the
// turned image in one pass; parts of the rectangle outside the turned image
// are filled. The rectangle is given in the turned image's coordinates and
// the output is exactly its size.

#include "LImageBuffer.h"
#include "LRectangle.h"

#include <cstdint>

class LImgProRotoClip {
public:
    int32_t angle = 0;  // degrees
    LRectangle rect;    // right and bottom exclusive

    // The angle modulo 360, in 0 to 359.
    static int NormalizeAngle(int angle);
    // Swaps the sides of a rectangle given the wrong way round.
    static LRectangle& NormalizeRect(LRectangle& rect);
    void GetOutputDimensions(int& width, int& height) const;
};

// The turned-and-clipped copy of a packed source into dst, which must have
// the rectangle's size. Uncovered pixels are zero bytes; a rectangle that
// misses the turned image gives opaque black. Angles other than 0, 90, 180
// and 270, pixel sizes outside 1 to 4, and buffers that do not fit leave dst
// untouched. Returns 0.
int RotateClipBuffer(LImageBuffer& dst, const LImageBuffer& src, const int& angle, unsigned long pixelSize, int left,
                     int top, int right, int bottom);

// The shared plane kernel: dst (dstWidth x dstHeight pixels of pixelSize
// bytes) receives R(left + x, top + y) of the source turned by `angle`, or
// `fill` bytes where that point is outside R. Rows are stepped by the
// strides, which may be negative.
void LRotateClipPlane(uint8_t* dst, int32_t dstWidth, ptrdiff_t dstStride, int32_t dstHeight, const uint8_t* src,
                      int32_t srcWidth, ptrdiff_t srcStride, int32_t srcHeight, int angle, int pixelSize, int32_t left,
                      int32_t top, uint8_t fill);

// Whether a rectangle lies wholly outside a turned image of rw x rh.
bool LRotateClipMisses(const LRectangle& rect, int32_t rw, int32_t rh);
