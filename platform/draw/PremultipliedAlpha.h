#pragma once

#include <cstddef>
#include <cstdint>

// Conversions of blue, green, red, alpha pixels between straight alpha and
// the premultiplied alpha that Cairo keeps.
namespace PremultipliedAlpha {

inline uint8_t Multiply(uint32_t c, uint32_t a)
{
    const uint32_t t = c * a + 128;
    return uint8_t((t + (t >> 8)) >> 8); // c * a / 255 rounded
}

inline uint8_t Divide(uint32_t c, uint32_t a)
{
    if (a == 0)
        return 0;
    const uint32_t v = (c * 255 + a / 2) / a;
    return uint8_t(v > 255 ? 255 : v);
}

// In place over `count` pixels.
inline void PremultiplyRow(uint8_t* p, size_t count)
{
    for (size_t i = 0; i < count; ++i, p += 4) {
        const uint32_t a = p[3];
        if (a == 255)
            continue;
        p[0] = Multiply(p[0], a), p[1] = Multiply(p[1], a), p[2] = Multiply(p[2], a);
    }
}

inline void UnpremultiplyRow(uint8_t* p, size_t count)
{
    for (size_t i = 0; i < count; ++i, p += 4) {
        const uint32_t a = p[3];
        if (a == 255)
            continue;
        p[0] = Divide(p[0], a), p[1] = Divide(p[1], a), p[2] = Divide(p[2], a);
    }
}

} // namespace PremultipliedAlpha
