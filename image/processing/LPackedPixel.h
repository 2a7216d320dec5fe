#pragma once

#include "LPixelFormatTags.h"
#include "LPixelRows.h"

#include <cstdint>

// The packed pixel type of R8G8B8A8 (bytes R, G, B, A), beside the image
// library's tags of codes 0 to 4.
struct LPFR8G8B8A8 {
    static constexpr pixelformat_t kCode = kPixelFormatR8G8B8A8;
    static constexpr int kBytesPerPixel = 4;
};

// One pixel's channels at the precision of the pixel type that read them.
struct LPixelChannels {
    uint32_t red;
    uint32_t green;
    uint32_t blue;
    uint32_t alpha;
};

// Layout of each packed type: channel widths (alpha 0 for none; the X bit of
// B5G5R5X1 is no alpha), and reading and writing one pixel. Writers of
// B5G5R5X1 keep the bit 15 the destination word held.
template <class P>
struct LPackedPixel;

template <>
struct LPackedPixel<LPFB8G8R8A8> {
    static constexpr int kRedBits = 8, kGreenBits = 8, kBlueBits = 8, kAlphaBits = 8;
    static LPixelChannels Read(const uint8_t* p) { return {p[2], p[1], p[0], p[3]}; }
    static void Write(uint8_t* p, const LPixelChannels& c)
    {
        p[0] = uint8_t(c.blue);
        p[1] = uint8_t(c.green);
        p[2] = uint8_t(c.red);
        p[3] = uint8_t(c.alpha);
    }
};

template <>
struct LPackedPixel<LPFB8G8R8> {
    static constexpr int kRedBits = 8, kGreenBits = 8, kBlueBits = 8, kAlphaBits = 0;
    static LPixelChannels Read(const uint8_t* p) { return {p[2], p[1], p[0], 0}; }
    static void Write(uint8_t* p, const LPixelChannels& c)
    {
        p[0] = uint8_t(c.blue);
        p[1] = uint8_t(c.green);
        p[2] = uint8_t(c.red);
    }
};

template <>
struct LPackedPixel<LPFR8G8B8A8> {
    static constexpr int kRedBits = 8, kGreenBits = 8, kBlueBits = 8, kAlphaBits = 8;
    static LPixelChannels Read(const uint8_t* p) { return {p[0], p[1], p[2], p[3]}; }
    static void Write(uint8_t* p, const LPixelChannels& c)
    {
        p[0] = uint8_t(c.red);
        p[1] = uint8_t(c.green);
        p[2] = uint8_t(c.blue);
        p[3] = uint8_t(c.alpha);
    }
};

template <>
struct LPackedPixel<LPFB5G6R5> {
    static constexpr int kRedBits = 5, kGreenBits = 6, kBlueBits = 5, kAlphaBits = 0;
    static LPixelChannels Read(const uint8_t* p)
    {
        const uint32_t w = LLoadWord(p);
        return {w >> 11, (w >> 5) & 0x3F, w & 0x1F, 0};
    }
    static void Write(uint8_t* p, const LPixelChannels& c)
    {
        LStoreWord(p, uint16_t(c.red << 11 | c.green << 5 | c.blue));
    }
};

template <>
struct LPackedPixel<LPFB5G5R5A1> {
    static constexpr int kRedBits = 5, kGreenBits = 5, kBlueBits = 5, kAlphaBits = 1;
    static LPixelChannels Read(const uint8_t* p)
    {
        const uint32_t w = LLoadWord(p);
        return {(w >> 10) & 0x1F, (w >> 5) & 0x1F, w & 0x1F, w >> 15};
    }
    static void Write(uint8_t* p, const LPixelChannels& c)
    {
        LStoreWord(p, uint16_t(c.alpha << 15 | c.red << 10 | c.green << 5 | c.blue));
    }
};

template <>
struct LPackedPixel<LPFB5G5R5X1> {
    static constexpr int kRedBits = 5, kGreenBits = 5, kBlueBits = 5, kAlphaBits = 0;
    static constexpr uint16_t kXBit = 0x8000;
    static LPixelChannels Read(const uint8_t* p)
    {
        const uint32_t w = LLoadWord(p);
        return {(w >> 10) & 0x1F, (w >> 5) & 0x1F, w & 0x1F, 0};
    }
    static void Write(uint8_t* p, const LPixelChannels& c)
    {
        const uint16_t kept = LLoadWord(p) & kXBit;
        LStoreWord(p, uint16_t(kept | c.red << 10 | c.green << 5 | c.blue));
    }
};

// A channel of `From` bits as `To` bits: narrowing truncates; widening puts
// the value at the top and repeats its top bits below, so the largest value
// stays the largest and no neighbouring channel leaks in.
template <int From, int To>
constexpr uint32_t LConvertChannel(uint32_t v)
{
    if constexpr (From == To)
        return v;
    else if constexpr (From > To)
        return v >> (From - To);
    else
        return (v << (To - From)) | (v >> (2 * From - To));
}

// Alpha between widths 8, 1 and 0 (none): a missing alpha is opaque.
template <int From, int To>
constexpr uint32_t LConvertAlpha(uint32_t a)
{
    if constexpr (To == 0)
        return 0;
    else if constexpr (From == 0)
        return (1u << To) - 1;
    else if constexpr (From == To)
        return a;
    else if constexpr (From == 8)
        return a >> 7; // 128 or more is opaque
    else
        return a ? 255 : 0;
}
