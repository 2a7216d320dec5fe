#pragma once

#include "LPackedPixel.h"

class LImageBuffer;

// Decoding coefficients of planar YUV 4:2:0 by range. The 10-bit set serves
// the decoders into B8G8R8, B5G6R5, B5G5R5A1 and B5G5R5X1 (sums rounded and
// clamped through the clamp table); the 5-bit set serves the B8G8R8A8
// decoders (16-bit lanes, clamped by comparison or saturation).
struct LConvertYUVBaseCCIR { // studio range (luma 16..235, chroma 16..240)
    static constexpr pixelformat_t kCode = kPixelFormatYUV420P;
    static constexpr int kLumaOffset = 16;
    static constexpr int kLuma10 = 1192, kBlueU10 = 2066, kGreenU10 = 401, kGreenV10 = 832, kRedV10 = 1634;
    static constexpr int kLuma5 = 37, kBlueU5 = 65, kGreenU5 = 13, kGreenV5 = 26, kRedV5 = 51;
};

struct LConvertYUVBase { // full range (0..255)
    static constexpr pixelformat_t kCode = kPixelFormatYUVJ420P;
    static constexpr int kLumaOffset = 0;
    static constexpr int kLuma10 = 1024, kBlueU10 = 1815, kGreenU10 = 352, kGreenV10 = 731, kRedV10 = 1436;
    static constexpr int kLuma5 = 32, kBlueU5 = 57, kGreenU5 = 11, kGreenV5 = 23, kRedV5 = 45;
};

// YUYV 4:2:2 (always studio range) into B8G8R8A8, B8G8R8, B5G6R5, B5G5R5A1
// or B5G5R5X1 with the 10-bit formulas. True when it converted.
template <class P>
bool LConvertYUYV422To(LImageBuffer& dst, const LImageBuffer& src);

// Planar 4:2:0 of the range `Base` into B8G8R8, B5G6R5, B5G5R5A1 or B5G5R5X1
// with the 10-bit formulas.
template <class P, class Base>
bool LConvertYUV420PTo(LImageBuffer& dst, const LImageBuffer& src);

// Planar 4:2:0 into B8G8R8A8 with the 5-bit formulas, alpha 255.
bool LConvertYUV420PToB8G8R8A8CCIR(LImageBuffer& dst, const LImageBuffer& src);
bool LConvertYUVJ420PToB8G8R8A8(LImageBuffer& dst, const LImageBuffer& src);

extern template bool LConvertYUYV422To<LPFB8G8R8A8>(LImageBuffer&, const LImageBuffer&);
extern template bool LConvertYUYV422To<LPFB8G8R8>(LImageBuffer&, const LImageBuffer&);
extern template bool LConvertYUYV422To<LPFB5G6R5>(LImageBuffer&, const LImageBuffer&);
extern template bool LConvertYUYV422To<LPFB5G5R5A1>(LImageBuffer&, const LImageBuffer&);
extern template bool LConvertYUYV422To<LPFB5G5R5X1>(LImageBuffer&, const LImageBuffer&);
extern template bool LConvertYUV420PTo<LPFB8G8R8, LConvertYUVBaseCCIR>(LImageBuffer&, const LImageBuffer&);
extern template bool LConvertYUV420PTo<LPFB5G6R5, LConvertYUVBaseCCIR>(LImageBuffer&, const LImageBuffer&);
extern template bool LConvertYUV420PTo<LPFB5G5R5A1, LConvertYUVBaseCCIR>(LImageBuffer&, const LImageBuffer&);
extern template bool LConvertYUV420PTo<LPFB5G5R5X1, LConvertYUVBaseCCIR>(LImageBuffer&, const LImageBuffer&);
extern template bool LConvertYUV420PTo<LPFB8G8R8, LConvertYUVBase>(LImageBuffer&, const LImageBuffer&);
extern template bool LConvertYUV420PTo<LPFB5G6R5, LConvertYUVBase>(LImageBuffer&, const LImageBuffer&);
extern template bool LConvertYUV420PTo<LPFB5G5R5A1, LConvertYUVBase>(LImageBuffer&, const LImageBuffer&);
extern template bool LConvertYUV420PTo<LPFB5G5R5X1, LConvertYUVBase>(LImageBuffer&, const LImageBuffer&);
