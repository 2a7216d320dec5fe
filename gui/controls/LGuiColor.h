#pragma once

#include <cstdint>

// Colours of the painted controls. Each channel is 16 bits whose high byte is
// the 8-bit intensity (v is stored as v * 256); drawing reads the high byte
// only.
struct LGuiColor {
    uint16_t red = 0;
    uint16_t green = 0;
    uint16_t blue = 0;

    static constexpr LGuiColor FromRGB(uint8_t r, uint8_t g, uint8_t b)
    {
        return {uint16_t(r << 8), uint16_t(g << 8), uint16_t(b << 8)};
    }
};

// The same colour where a caller hands it by value; always drawn opaque.
using LGuiColorRef = LGuiColor;

// A colour with an 8-bit alpha (255 opaque).
struct LGuiColorAlpha {
    uint16_t red = 0;
    uint16_t green = 0;
    uint16_t blue = 0;
    uint8_t alpha = 255;

    static constexpr LGuiColorAlpha FromRGBA(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
    {
        return {uint16_t(r << 8), uint16_t(g << 8), uint16_t(b << 8), a};
    }
    static constexpr LGuiColorAlpha FromColor(LGuiColor c, uint8_t a = 255) { return {c.red, c.green, c.blue, a}; }
};

// A channel as drawing uses it, 0..1.
constexpr double LGuiChannel(uint16_t channel)
{
    return double(channel >> 8) * (1.0 / 255.0);
}
constexpr double LGuiAlpha(uint8_t alpha)
{
    return double(alpha) * (1.0 / 255.0);
}
