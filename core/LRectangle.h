#pragma once
// The library's rectangle: left, top, right, bottom in global screen
// coordinates; right and bottom are exclusive.

#include <cstdint>

struct LRectangle {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool operator==(const LRectangle&) const = default;
};
