#pragma once

// The fast bilinear scaler of B8G8R8A8 frames: all four channels of a pixel
// at once in 16-bit lanes, a fixed-point position along each row, and row
// blends at 7 bits per channel.

#include "LImageBuffer.h"

#include <cstdint>

class LImgProScaleBiFast {
public:
    // Widths the row kernel's 32-bit step and accumulator can hold.
    static constexpr int32_t kMinSourceWidth = 2;
    static constexpr int32_t kMaxSourceWidth = 131072;
    static constexpr int32_t kMinLineWidth = 3;

    // The division table; the owner sets it from LScaleBiHelperGetDivTable.
    const uint8_t* pDivTable = nullptr;

    // Scales src to dst's size. Writes nothing when either height is 1, when
    // a buffer is not usable B8G8R8A8, when the table is missing, or when the
    // source width is outside what the row kernel can step through.
    void ScaleBiB8G8R8A8(LImageBuffer& dst, const LImageBuffer& src) const;

    // One row: dstWidth at least 3, srcWidth 2 to kMaxSourceWidth (other
    // widths write nothing).
    static void DrawLine(uint8_t* dst, const uint8_t* src, int32_t dstWidth, int32_t srcWidth);
    // Blend of rows a and b with weight w (b's share in 256ths), each channel
    // halved first, so the lowest bit of every result is 0.
    static void DrawLerpLine(uint8_t* dst, const uint8_t* a, const uint8_t* b, uint8_t w, int32_t count);

    // The scalar forms, which the vector paths equal byte for byte.
    static void DrawLineScalar(uint8_t* dst, const uint8_t* src, int32_t dstWidth, int32_t srcWidth);
    static void DrawLerpLineScalar(uint8_t* dst, const uint8_t* a, const uint8_t* b, uint8_t w, int32_t count);
};
