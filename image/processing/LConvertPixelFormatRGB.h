#pragma once

#include "LPackedPixel.h"

#include <cstring>
#include <type_traits>

class LImageBuffer;

// Converts `count` consecutive pixels of one row from Src to Dst under the
// channel rules of LPackedPixel (truncate when narrowing, repeat top bits
// when widening, opaque when the source has no alpha, X bit kept). The two
// runs do not overlap. Pure scalar form; ConvertPixels may use vectors.
template <class Dst, class Src>
void ConvertPixelsScalar(uint8_t* dst, const uint8_t* src, unsigned long count)
{
    using D = LPackedPixel<Dst>;
    using S = LPackedPixel<Src>;
    constexpr bool kWordCopy = (std::is_same_v<Dst, LPFB5G5R5A1> && std::is_same_v<Src, LPFB5G5R5X1>) ||
                               (std::is_same_v<Dst, LPFB5G5R5X1> && std::is_same_v<Src, LPFB5G5R5A1>);
    if constexpr (kWordCopy) {
        // The alpha bit and the X bit trade places unchanged.
        std::memcpy(dst, src, count * 2);
    } else {
        for (unsigned long i = 0; i < count; ++i) {
            const LPixelChannels in = S::Read(src + i * Src::kBytesPerPixel);
            const LPixelChannels out = {
                LConvertChannel<S::kRedBits, D::kRedBits>(in.red),
                LConvertChannel<S::kGreenBits, D::kGreenBits>(in.green),
                LConvertChannel<S::kBlueBits, D::kBlueBits>(in.blue),
                LConvertAlpha<S::kAlphaBits, D::kAlphaBits>(in.alpha),
            };
            D::Write(dst + i * Dst::kBytesPerPixel, out);
        }
    }
}

template <class Dst, class Src>
void ConvertPixels(uint8_t* dst, const uint8_t* src, unsigned long count)
{
    ConvertPixelsScalar<Dst, Src>(dst, src, count);
}

// Pairs with vector kernels (same bytes as the scalar form).
template <>
void ConvertPixels<LPFB5G6R5, LPFB8G8R8A8>(uint8_t* dst, const uint8_t* src, unsigned long count);
template <>
void ConvertPixels<LPFR8G8B8A8, LPFB8G8R8A8>(uint8_t* dst, const uint8_t* src, unsigned long count);
template <>
void ConvertPixels<LPFB8G8R8A8, LPFR8G8B8A8>(uint8_t* dst, const uint8_t* src, unsigned long count);

// Runs `convertRow(dst, src, width)` over every row in image order, each
// buffer walked by its own flag and stride. False, with nothing written, when
// the buffers are not usable as Dst and Src or differ in size.
template <class Dst, class Src, class ConvertRow>
bool LConvertPackedRows(LImageBuffer& dst, const LImageBuffer& src, ConvertRow convertRow)
{
    if (!LPixelBuffersMatch(dst, Dst::kCode, src, Src::kCode))
        return false;
    LPixelRowWalk to = LImageRows(dst);
    LPixelRowWalkConst from = LImageRows(src);
    const unsigned long width = static_cast<unsigned long>(src.GetWidth());
    for (int32_t row = 0; row < src.GetHeight(); ++row)
        convertRow(to.Row(row), from.Row(row), width);
    return true;
}

// The converter of one pair of packed RGB formats; true when it converted.
template <class Dst, class Src>
bool LConvertPixelFormatRGB(LImageBuffer& dst, const LImageBuffer& src)
{
    return LConvertPackedRows<Dst, Src>(dst, src, ConvertPixels<Dst, Src>);
}

// B8G8R8 to B8G8R8A8: the three bytes, then alpha 255.
bool LConvertPixelFormatRGBtoRGBA(LImageBuffer& dst, const LImageBuffer& src);
