#pragma once

// Bilinear scaling of planar YUV 4:2:0 frames: the luma plane and then both
// chroma planes, each as an 8-bit grey plane, with shortcuts for the short
// runs that common video sizes produce.

#include "LImageBuffer.h"

#include <cstdint>

class LImgProScaleBiYUV420P {
public:
    // The division table; the owner sets it from LScaleBiHelperGetDivTable.
    const uint8_t* pDivTable = nullptr;

    // Scales all three planes of src to dst's size. Does nothing unless both
    // buffers are usable, of the same code (7 or 8) and the same orientation.
    void ScaleBiYUVP(LImageBuffer& dst, const LImageBuffer& src) const;

    // One plane from its first row in memory downward; sizes below 1 write
    // nothing.
    void ScaleBiGrayscale(uint8_t* dst, int32_t dstWidth, unsigned long dstStride, int32_t dstHeight,
                          const uint8_t* src, int32_t srcWidth, unsigned long srcStride, int32_t srcHeight) const;
    // Two planes of one geometry in one pass, as two ScaleBiGrayscale calls.
    void ScaleBiGrayscaleDual(uint8_t* dstU, uint8_t* dstV, int32_t dstWidth, unsigned long dstStride,
                              int32_t dstHeight, const uint8_t* srcU, const uint8_t* srcV, int32_t srcWidth,
                              unsigned long srcStride, int32_t srcHeight) const;

    // One row; the arguments are last indices. Reads src[0..srcLast] only.
    void DrawLineGrayscale(uint8_t* dst, const uint8_t* src, int32_t dstLast, int32_t srcLast) const;
    void DrawLineGrayscaleDual(uint8_t* dstU, uint8_t* dstV, const uint8_t* srcU, const uint8_t* srcV,
                               int32_t dstLast, int32_t srcLast) const;
    void DrawLineGrayscaleDownscaleDual(uint8_t* dstU, uint8_t* dstV, const uint8_t* srcU, const uint8_t* srcV,
                                        int32_t dstLast, int32_t srcLast) const;
    // Blend of rows a and b with weight w (b's share in 256ths); 127 is the
    // exact average.
    static void DrawLerpLineGrayscale(uint8_t* dst, const uint8_t* a, const uint8_t* b, uint8_t w, int32_t count);
};
