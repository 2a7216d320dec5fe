#pragma once

// Small helpers for the image-file tests: building files byte by byte, and
// reading buffers back as plain pixel lists.

#include "LImage.h"
#include "LImageConstIterator.h"
#include "LImageIterator.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// A file under construction.
struct Bytes {
    std::vector<uint8_t> data;

    Bytes& u8(uint32_t v)
    {
        data.push_back(uint8_t(v));
        return *this;
    }
    Bytes& u8s(std::initializer_list<uint32_t> values)
    {
        for (uint32_t v : values)
            u8(v);
        return *this;
    }
    Bytes& le16(uint32_t v) { return u8(v).u8(v >> 8); }
    Bytes& le32(uint32_t v) { return le16(v).le16(v >> 16); }
    Bytes& be32(uint32_t v) { return u8(v >> 24).u8(v >> 16).u8(v >> 8).u8(v); }
    Bytes& fill(size_t n, uint8_t v = 0)
    {
        data.insert(data.end(), n, v);
        return *this;
    }
    Bytes& append(const Bytes& other)
    {
        data.insert(data.end(), other.data.begin(), other.data.end());
        return *this;
    }
    size_t size() const { return data.size(); }
    std::string str() const { return std::string(data.begin(), data.end()); }
};

// Pixels as 0xAARRGGBB, top row first.
using ARGBPixels = std::vector<uint32_t>;

inline ARGBPixels PixelsOf(const LImageBuffer& buffer)
{
    ARGBPixels pixels;
    for (LImageConstIterator it(buffer, kScanRowsTopDown); it.IsOnPixel(); ++it)
        pixels.push_back(it.Read().ToARGB());
    return pixels;
}

// The same without alpha: 0xRRGGBB.
inline ARGBPixels RGBOf(const LImageBuffer& buffer)
{
    ARGBPixels pixels = PixelsOf(buffer);
    for (uint32_t& p : pixels)
        p &= 0xFFFFFF;
    return pixels;
}

// Pixels from raw red, green, blue, alpha bytes (as ImageMagick's "rgba:"
// writes them), as 0xAARRGGBB.
inline ARGBPixels ARGBFromRGBABytes(const std::string& rgba)
{
    ARGBPixels pixels;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        pixels.push_back(uint32_t(uint8_t(rgba[i + 3])) << 24 | uint32_t(uint8_t(rgba[i])) << 16 |
                         uint32_t(uint8_t(rgba[i + 1])) << 8 | uint8_t(rgba[i + 2]));
    return pixels;
}

// The peak signal-to-noise ratio of b against a over red, green and blue, in
// dB (99 for equal pictures).
inline double PSNR(const ARGBPixels& a, const ARGBPixels& b)
{
    double sum = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        for (int shift : {0, 8, 16}) {
            const double d = double((a[i] >> shift) & 0xFF) - double((b[i] >> shift) & 0xFF);
            sum += d * d;
        }
    }
    const double mse = sum / double(a.size() * 3);
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// A buffer of the given code filled from 0xAARRGGBB pixels, top row first.
inline void FillBuffer(LImageBuffer& buffer, pixelformat_t code, int32_t width, int32_t height, const ARGBPixels& pixels)
{
    buffer.Create(code, width, height);
    size_t i = 0;
    for (LImageIterator it(buffer, kScanRowsTopDown); it.IsOnPixel() && i < pixels.size(); ++it, ++i)
        it.Write(LPixelColour::FromARGB(pixels[i]));
}

// A deterministic colourful test image (opaque unless `alpha`).
inline ARGBPixels PatternPixels(int32_t width, int32_t height, bool alpha = false)
{
    ARGBPixels pixels;
    uint32_t state = 12345;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            state = state * 1103515245u + 12345u;
            const uint32_t r = uint32_t(x * 255 / (width > 1 ? width - 1 : 1));
            const uint32_t g = uint32_t(y * 255 / (height > 1 ? height - 1 : 1));
            const uint32_t b = (state >> 16) & 0xFF;
            const uint32_t a = alpha ? ((state >> 8) & 0xFF) : 0xFF;
            pixels.push_back(a << 24 | r << 16 | g << 8 | b);
        }
    }
    return pixels;
}

inline int32_t LoadBytes(LImageBuffer& buffer, const std::vector<uint8_t>& data, int32_t encoding)
{
    return LImage::Load(buffer, data.data(), data.size(), encoding);
}
inline int32_t LoadBytes(LImageBuffer& buffer, const std::string& data, int32_t encoding)
{
    return LImage::Load(buffer, data.data(), data.size(), encoding);
}

inline std::string SaveBytes(const LImageBuffer& buffer, int32_t encoding,
                             const LImageEncodeSettings& settings = LImageEncodeSettings())
{
    LSizedArray<unsigned char> array;
    LImage::Save(buffer, array, encoding, settings);
    return std::string(reinterpret_cast<const char*>(array.GetData()), array.GetLength());
}
