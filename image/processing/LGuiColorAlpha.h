#pragma once

#include <cstdint>

// A colour as the drawing code hands it over: 16-bit red, green and blue
// whose high bytes are the 8-bit channels, and an 8-bit alpha.
struct LGuiColorAlpha {
    uint16_t red = 0;
    uint16_t green = 0;
    uint16_t blue = 0;
    uint8_t alpha = 255;
};
