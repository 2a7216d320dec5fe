#pragma once

// Image buffers for the converter tests: any code, size, orientation and row
// padding, every byte preset, with accessors in image order.

#include "LImageBuffer.h"
#include "LImageBufferCopy.h"
#include "LImageBufferStoreHeap.h"
#include "LPixelConvertSIMD.h"

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace pixeltest {

inline LImageBuffer MakeImage(pixelformat_t code, int width, int height, bool bottomUp = false, uint32_t padding = 0,
                              uint8_t fill = 0)
{
    LImageFormat format;
    format.code = code;
    format.width = width;
    format.height = height;
    format.SetDefaultAlignment();
    if (format.stride != 0)
        format.stride += padding;
    if (format.strideU != 0) {
        format.strideU += padding;
        format.strideV += padding;
    }
    format.bottomUp = bottomUp;
    const uint32_t size = format.CalculateBufferSize();
    auto store = std::make_unique<LImageBufferStoreHeap>(size);
    if (store->GetData())
        std::memset(store->GetData(), fill, size);
    LImageBuffer buffer;
    buffer.AdoptStore(std::move(store), kImageStoreModeBlock, format);
    return buffer;
}

inline std::vector<uint8_t> Bytes(const LImageBuffer& buffer)
{
    const uint8_t* data = buffer.GetPlaneData(0);
    if (!data)
        return {};
    return std::vector<uint8_t>(data, data + buffer.GetFormat().CalculateBufferSize());
}

inline void FillRandom(LImageBuffer& buffer, uint32_t seed)
{
    std::mt19937 random(seed);
    uint8_t* data = buffer.GetPlaneData(0);
    for (uint32_t i = 0; i < buffer.GetFormat().CalculateBufferSize(); ++i)
        data[i] = uint8_t(random());
}

// Bytes of pixel (x, y) of a packed buffer, y counted from the top.
inline uint8_t* Pixel(LImageBuffer& buffer, int x, int y)
{
    return buffer.GetScreenRow(y) + x * LPixelFormatBytesPerStep(buffer.GetCode());
}

inline uint16_t Word(LImageBuffer& buffer, int x, int y)
{
    const uint8_t* p = Pixel(buffer, x, y);
    return uint16_t(p[0] | p[1] << 8);
}

inline void SetWord(LImageBuffer& buffer, int x, int y, uint16_t word)
{
    uint8_t* p = Pixel(buffer, x, y);
    p[0] = uint8_t(word);
    p[1] = uint8_t(word >> 8);
}

// Planar 4:2:0: luma in image order, chroma from the start of each plane.
inline uint8_t& Luma(LImageBuffer& buffer, int x, int y)
{
    return buffer.GetScreenRow(y)[x];
}

inline uint8_t& Chroma(LImageBuffer& buffer, int plane, int cx, int cy)
{
    const uint32_t stride = plane == 1 ? buffer.GetFormat().strideU : buffer.GetFormat().strideV;
    return buffer.GetPlaneData(plane)[cy * stride + cx];
}

// Sets every pixel of a planar image to one YUV triple.
inline void FillYUV(LImageBuffer& buffer, uint8_t y, uint8_t u, uint8_t v)
{
    for (int row = 0; row < buffer.GetHeight(); ++row)
        for (int x = 0; x < buffer.GetWidth(); ++x)
            Luma(buffer, x, row) = y;
    for (int cy = 0; cy < (buffer.GetHeight() + 1) / 2; ++cy)
        for (int cx = 0; cx < (buffer.GetWidth() + 1) / 2; ++cx) {
            Chroma(buffer, 1, cx, cy) = u;
            Chroma(buffer, 2, cx, cy) = v;
        }
}

// Sets every pixel of a B8G8R8A8 image to one colour.
inline void FillBGRA(LImageBuffer& buffer, uint8_t b, uint8_t g, uint8_t r, uint8_t a = 255)
{
    for (int row = 0; row < buffer.GetHeight(); ++row)
        for (int x = 0; x < buffer.GetWidth(); ++x) {
            uint8_t* p = Pixel(buffer, x, row);
            p[0] = b;
            p[1] = g;
            p[2] = r;
            p[3] = a;
        }
}

// The pixel bytes only, rows in image order (top first), then the chroma
// rows of planar formats: what two buffers of one picture share whatever
// their orientation and padding.
inline std::vector<uint8_t> PixelBytes(const LImageBuffer& buffer)
{
    const LImageFormat& format = buffer.GetFormat();
    const bool planar = LPixelFormatIsPlanar(format.code);
    const uint64_t rowBytes = format.code == kPixelFormatYUYV422 ? (uint64_t(format.width) + 1) / 2 * 4
                              : planar                           ? uint64_t(format.width)
                                                                 : LPixelFormatRowBytes(format.code, format.width);
    std::vector<uint8_t> bytes;
    for (int row = 0; row < format.height; ++row) {
        const uint8_t* p = buffer.GetScreenRow(row);
        bytes.insert(bytes.end(), p, p + rowBytes);
    }
    if (planar) {
        for (int plane = 1; plane <= 2; ++plane) {
            const uint32_t stride = plane == 1 ? format.strideU : format.strideV;
            for (int row = 0; row < (format.height + 1) / 2; ++row) {
                const uint8_t* p = buffer.GetPlaneData(plane) + uint64_t(row) * stride;
                bytes.insert(bytes.end(), p, p + (format.width + 1) / 2);
            }
        }
    }
    return bytes;
}

// Runs `body` with the converters on the given kernel level.
template <class Body>
void AtLevel(LPixelConvertLevel level, Body body)
{
    const LPixelConvertLevel previous = LPixelConvertSIMD::Set(level);
    body();
    LPixelConvertSIMD::Set(previous);
}

// Whether every byte outside the pixels of each row (row padding) is equal
// in two byte images of one buffer layout.
inline bool PaddingEqual(const LImageFormat& format, const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    const bool planar = LPixelFormatIsPlanar(format.code);
    uint64_t rowBytes = format.code == kPixelFormatYUYV422 ? (uint64_t(format.width) + 1) / 2 * 4
                        : planar                           ? uint64_t(format.width)
                                                           : LPixelFormatRowBytes(format.code, format.width);
    std::vector<bool> pixel(a.size(), false);
    for (int row = 0; row < format.height; ++row)
        for (uint64_t i = 0; i < rowBytes; ++i)
            pixel[row * format.stride + i] = true;
    if (planar) {
        const uint64_t chromaBytes = (uint64_t(format.width) + 1) / 2;
        const uint64_t lumaBytes = uint64_t(format.height) * format.stride;
        const int chromaRows = (format.height + 1) / 2;
        for (int row = 0; row < chromaRows; ++row)
            for (uint64_t i = 0; i < chromaBytes; ++i) {
                pixel[lumaBytes + row * format.strideU + i] = true;
                pixel[lumaBytes + chromaRows * format.strideU + row * format.strideV + i] = true;
            }
    }
    for (size_t i = 0; i < a.size(); ++i)
        if (!pixel[i] && a[i] != b[i])
            return false;
    return true;
}

} // namespace pixeltest
