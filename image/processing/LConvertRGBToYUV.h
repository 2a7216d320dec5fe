#pragma once

#include "LImageFormat.h"

class LImageBuffer;

// Encoding of B8G8R8A8 (alpha ignored) as studio-range YUV (BT.601, luma
// 16..235, chroma 16..240). Chroma sums run over the pixels that share one
// sample; `shift` is 12 for four pixels, 11 for two and 10 for one.
struct LConvertRGBToYUV420PBase {
    static constexpr pixelformat_t kCode = kPixelFormatYUV420P;
    static constexpr int kLumaR = 263, kLumaG = 516, kLumaB = 100, kLumaOffset = 16;
    static constexpr int kUR = 152, kUG = 298, kUB = 450; // SU = 152 R + 298 G - 450 B
    static constexpr int kVB = 73, kVG = 377, kVR = 450;  // SV = 73 B + 377 G - 450 R

    static int Luma(int r, int g, int b) { return ((kLumaR * r + kLumaG * g + kLumaB * b + 512) >> 10) + kLumaOffset; }
    static int ChromaU(int sumR, int sumG, int sumB, int shift)
    {
        return 128 - ((kUR * sumR + kUG * sumG - kUB * sumB + (1 << (shift - 1))) >> shift);
    }
    static int ChromaV(int sumR, int sumG, int sumB, int shift)
    {
        return 128 - ((kVB * sumB + kVG * sumG - kVR * sumR + (1 << (shift - 1))) >> shift);
    }
};

// The full-range form (0..255).
struct LConvertRGBToYUVJ420PBase {
    static constexpr pixelformat_t kCode = kPixelFormatYUVJ420P;
    static constexpr int kLumaR = 306, kLumaG = 601, kLumaB = 117;
    static constexpr int kUB = 512, kUR = 173, kUG = 339; // SU = 512 B - 173 R - 339 G
    static constexpr int kVR = 512, kVG = 429, kVB = 83;  // SV = 512 R - 429 G - 83 B

    static int Luma(int r, int g, int b) { return (kLumaR * r + kLumaG * g + kLumaB * b + 512) >> 10; }
    static int ChromaU(int sumR, int sumG, int sumB, int shift)
    {
        return ((kUB * sumB - kUR * sumR - kUG * sumG + (1 << (shift - 1)) - 1) >> shift) + 128;
    }
    static int ChromaV(int sumR, int sumG, int sumB, int shift)
    {
        return ((kVR * sumR - kVG * sumG - kVB * sumB + (1 << (shift - 1)) - 1) >> shift) + 128;
    }
};

// Each converter returns true when it converted; false, with nothing
// written, for buffers of other codes, sizes or without usable storage.

// B8G8R8A8 to YUYV 4:2:2 (studio range), chroma from each pixel pair.
bool LConvertB8G8R8A8ToYUYV422(LImageBuffer& dst, const LImageBuffer& src);

// B8G8R8A8 to planar 4:2:0 of Base's range, chroma averaged per 2 x 2 block.
template <class Base>
bool LConvertB8G8R8A8ToYUV420P(LImageBuffer& dst, const LImageBuffer& src);

extern template bool LConvertB8G8R8A8ToYUV420P<LConvertRGBToYUV420PBase>(LImageBuffer&, const LImageBuffer&);
extern template bool LConvertB8G8R8A8ToYUV420P<LConvertRGBToYUVJ420PBase>(LImageBuffer&, const LImageBuffer&);

// YUYV 4:2:2 to studio 4:2:0: luma copied, chroma of the upper row of each
// pair (no averaging).
bool LConvertYUYV422ToYUV420P(LImageBuffer& dst, const LImageBuffer& src);
// Studio 4:2:0 to YUYV 4:2:2: each chroma row serves two image rows.
bool LConvertYUV420PToYUYV422(LImageBuffer& dst, const LImageBuffer& src);

// Range conversion between the planar forms, byte by byte.
bool LConvertYUV420PToYUVJ420P(LImageBuffer& dst, const LImageBuffer& src); // studio to full
bool LConvertYUVJ420PToYUV420P(LImageBuffer& dst, const LImageBuffer& src); // full to studio
