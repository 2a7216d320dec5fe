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

// Back to straight alpha, where `original` holds the straight pixels the row
// was premultiplied from: a pixel still equal to its premultiplied original
// was not drawn on and gets the original bytes; the others are divided.
inline void RestoreRow(uint8_t* p, const uint8_t* original, size_t count)
{
    for (size_t i = 0; i < count; ++i, p += 4, original += 4) {
        const uint32_t a = original[3];
        const bool untouched = p[3] == a && (a == 255 ? p[0] == original[0] && p[1] == original[1] && p[2] == original[2]
                                                      : p[0] == Multiply(original[0], a) &&
                                                            p[1] == Multiply(original[1], a) &&
                                                            p[2] == Multiply(original[2], a));
        if (untouched) {
            p[0] = original[0], p[1] = original[1], p[2] = original[2];
            continue;
        }
        if (p[3] == 255)
            continue;
        p[0] = Divide(p[0], p[3]), p[1] = Divide(p[1], p[3]), p[2] = Divide(p[2], p[3]);
    }
}

} // namespace PremultipliedAlpha
