/*
 * Fills an image with one colour, converting it to YUV first when the format needs it. Packed RGB
 * goes to a block fill or to the buffer's own Clear, YUYV to a fill by four-byte groups, and
 * planar formats to one memset per plane. A code outside the accepted range or an unusable buffer
 * returns before anything is written.
 */
#include "LCreateBlankImage.h"

#include "LPixelRows.h"

#include <cstring>

namespace {

struct YUV {
    uint8_t y, u, v;
};

// BT.601 in 10-bit fixed point; each result kept modulo 256.
YUV StudioRange(int32_t r, int32_t g, int32_t b)
{
    // White gives y = 16 + ((879 * 255 + 512) >> 10) = 235. The factors of each chroma row add up
    // to 0, so greys get exactly 128.
    return {uint8_t(16 + ((263 * r + 516 * g + 100 * b + 512) >> 10)),
            uint8_t(128 + ((-152 * r - 298 * g + 450 * b + 511) >> 10)),
            uint8_t(128 + ((450 * r - 377 * g - 73 * b + 511) >> 10))};
}

YUV FullRange(int32_t r, int32_t g, int32_t b)
{
    // Chroma adds 511, not 512: pure blue gives (512 * 255 + 511) >> 10 = 127 and so u = 255,
    // where 512 would give 256 and wrap to 0.
    return {uint8_t((306 * r + 601 * g + 117 * b + 512) >> 10),
            uint8_t(128 + ((-173 * r - 339 * g + 512 * b + 511) >> 10)),
            uint8_t(128 + ((512 * r - 429 * g - 83 * b + 511) >> 10))};
}

void FillYUYV(LImageBuffer& buffer, YUV c)
{
    const uint8_t group[4] = {c.y, c.u, c.y, c.v};
    // A trailing odd pixel still has its whole group in the row.
    const int32_t groups = int32_t((int64_t(buffer.GetWidth()) + 1) / 2);
    uint8_t* first = buffer.GetPlaneData(0);
    // The first memory row is built group by group and then copied to the others; width 5 takes 3
    // groups, 12 bytes.
    for (int32_t g = 0; g < groups; ++g)
        std::memcpy(first + 4 * ptrdiff_t(g), group, sizeof group);
    for (int32_t row = 1; row < buffer.GetHeight(); ++row)
        std::memcpy(first + ptrdiff_t(row) * buffer.GetStride(), first, size_t(groups) * 4);
}

void FillPlanar(LImageBuffer& buffer, YUV c)
{
    const LImageFormat& f = buffer.GetFormat();
    const size_t chromaRows = size_t((int64_t(f.height) + 1) / 2);
    std::memset(buffer.GetPlaneData(0), c.y, size_t(f.stride) * size_t(f.height));
    std::memset(buffer.GetPlaneData(1), c.u, chromaRows * f.strideU);
    std::memset(buffer.GetPlaneData(2), c.v, chromaRows * f.strideV);
}

} // namespace

void LCreateBlankImage(LImageBuffer& buffer, const LGuiColorAlpha& colour)
{
    const pixelformat_t code = buffer.GetCode();
    if (code < kPixelFormatB8G8R8A8 || code > kPixelFormatYUVJ420P || !LPixelBufferUsable(buffer, code))
        return;
    const int32_t r = colour.red >> 8;
    const int32_t g = colour.green >> 8;
    const int32_t b = colour.blue >> 8;

    // Packed RGB: all-zero pixels as one block fill, others through Clear.
    if (code <= kPixelFormatR8G8B8A8) {
        const bool black = r == 0 && g == 0 && b == 0;
        // B8G8R8 has no alpha to store, but a B8G8R8A8 pixel is all zero only when its alpha is 0
        // too.
        if (black && (code == kPixelFormatB8G8R8 || (code == kPixelFormatB8G8R8A8 && colour.alpha == 0))) {
            std::memset(buffer.GetPlaneData(0), 0, size_t(buffer.GetStride()) * size_t(buffer.GetHeight()));
            return;
        }
        buffer.Clear(LPixelColour{uint8_t(b), uint8_t(g), uint8_t(r), colour.alpha});
        return;
    }
    // 2 and 3. YUV in the format's range.
    if (code == kPixelFormatYUYV422)
        FillYUYV(buffer, StudioRange(r, g, b));
    else
        FillPlanar(buffer, code == kPixelFormatYUVJ420P ? FullRange(r, g, b) : StudioRange(r, g, b));
}
