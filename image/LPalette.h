#pragma once

#include "LPixelFormatTags.h"

#include <cstdint>

template <class Pixel>
struct LPalette;

// A 256-entry palette of indexed images, entries blue, green, red.
template <>
struct LPalette<LPFB8G8R8> {
    static constexpr int kEntries = 256;
    struct Entry {
        uint8_t blue = 0;
        uint8_t green = 0;
        uint8_t red = 0;
    };
    Entry entries[kEntries];
};
static_assert(sizeof(LPalette<LPFB8G8R8>) == 768, "three bytes per entry");
