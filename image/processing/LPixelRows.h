#pragma once

#include "LImageBuffer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Shared helpers of the pixel converters: which buffers they accept and how
// they walk rows. Rows go in image order (top row first) in each buffer by
// its own bottom-up flag; in planar buffers the flag turns the luma rows
// only and chroma rows always run from the start of their plane.

// The top row of a plane in image order and the signed step to the next
// row; rows are addressed by index so no pointer ever leaves the plane.
struct LPixelRowWalk {
    uint8_t* first = nullptr;
    ptrdiff_t step = 0;

    uint8_t* Row(int32_t i) const { return first + ptrdiff_t(i) * step; }
};

struct LPixelRowWalkConst {
    const uint8_t* first = nullptr;
    ptrdiff_t step = 0;

    const uint8_t* Row(int32_t i) const { return first + ptrdiff_t(i) * step; }
};

// Whether `buffer` holds pixels of `code` that a converter may touch: it has
// storage, a positive size, and strides that cover a row of each plane (so
// walking height rows stays inside the planes it describes).
bool LPixelBufferUsable(const LImageBuffer& buffer, pixelformat_t code);

// The converters' common precondition: both buffers usable in their codes
// and of the same width and height.
inline bool LPixelBuffersMatch(const LImageBuffer& dst, pixelformat_t dstCode, const LImageBuffer& src,
                               pixelformat_t srcCode)
{
    return dst.GetWidth() == src.GetWidth() && dst.GetHeight() == src.GetHeight() &&
           LPixelBufferUsable(dst, dstCode) && LPixelBufferUsable(src, srcCode);
}

// The first plane walked in image order.
inline LPixelRowWalk LImageRows(LImageBuffer& buffer)
{
    const ptrdiff_t stride = static_cast<ptrdiff_t>(buffer.GetStride());
    uint8_t* first = buffer.GetPlaneData(0);
    if (!buffer.IsBottomUp())
        return {first, stride};
    return {first + ptrdiff_t(buffer.GetHeight() - 1) * stride, -stride};
}

inline LPixelRowWalkConst LImageRows(const LImageBuffer& buffer)
{
    const ptrdiff_t stride = static_cast<ptrdiff_t>(buffer.GetStride());
    const uint8_t* first = buffer.GetPlaneData(0);
    if (!buffer.IsBottomUp())
        return {first, stride};
    return {first + ptrdiff_t(buffer.GetHeight() - 1) * stride, -stride};
}

// Chroma plane 1 (U) or 2 (V), first row first.
inline LPixelRowWalk LChromaRows(LImageBuffer& buffer, int plane)
{
    const LImageFormat& format = buffer.GetFormat();
    return {buffer.GetPlaneData(plane), static_cast<ptrdiff_t>(plane == 1 ? format.strideU : format.strideV)};
}

inline LPixelRowWalkConst LChromaRows(const LImageBuffer& buffer, int plane)
{
    const LImageFormat& format = buffer.GetFormat();
    return {buffer.GetPlaneData(plane), static_cast<ptrdiff_t>(plane == 1 ? format.strideU : format.strideV)};
}

// Little-endian 16-bit pixel words at any alignment.
inline uint16_t LLoadWord(const uint8_t* p)
{
    uint16_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

inline void LStoreWord(uint8_t* p, uint16_t word)
{
    std::memcpy(p, &word, sizeof word);
}
