#pragma once

#include <cstdint>

// One pixel as the iterators read and write it: blue, green, red, alpha
// (alpha 255 opaque). As a little-endian word it reads 0xAARRGGBB. For I8
// pixels the blue byte carries the index or grey level.
struct LPixelColour {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
    uint8_t alpha = 0;

    static constexpr LPixelColour FromARGB(uint32_t argb)
    {
        return LPixelColour{uint8_t(argb), uint8_t(argb >> 8), uint8_t(argb >> 16), uint8_t(argb >> 24)};
    }
    static constexpr LPixelColour FromRGB(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
    {
        return LPixelColour{b, g, r, a};
    }
    constexpr uint32_t ToARGB() const
    {
        return uint32_t(blue) | uint32_t(green) << 8 | uint32_t(red) << 16 | uint32_t(alpha) << 24;
    }
    friend constexpr bool operator==(const LPixelColour&, const LPixelColour&) = default;
};

static_assert(sizeof(LPixelColour) == 4);
