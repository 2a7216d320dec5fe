#pragma once

#include <cstddef>
#include <cstdint>

// An image handed to an encoder: rows of blue, green, red, alpha bytes with
// straight alpha, top row first. Without `alpha` the alpha bytes are ignored.
struct ImagePixels {
    const uint8_t* rows = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    size_t stride = 0;
    bool alpha = false;

    const uint8_t* Row(int32_t y) const { return rows + size_t(y) * stride; }
};
