/*
 * Carries a format's code and pixel size as compile-time constants of an otherwise empty type. The
 * type picks the effect's Process overload, while ProcessImagePixelEffect checks kCode against the
 * buffer and steps by kBytesPerPixel.
 */
#pragma once

#include "LImageFormat.h"

// Tag types that select the per-format instances of the pixel effects.
struct LPFB8G8R8A8 {
    static constexpr pixelformat_t kCode = kPixelFormatB8G8R8A8;
    static constexpr int kBytesPerPixel = 4;
};
struct LPFB8G8R8 {
    static constexpr pixelformat_t kCode = kPixelFormatB8G8R8;
    static constexpr int kBytesPerPixel = 3;
};
struct LPFB5G6R5 {
    static constexpr pixelformat_t kCode = kPixelFormatB5G6R5;
    static constexpr int kBytesPerPixel = 2;
};
struct LPFB5G5R5A1 {
    static constexpr pixelformat_t kCode = kPixelFormatB5G5R5A1;
    static constexpr int kBytesPerPixel = 2;
};
struct LPFB5G5R5X1 {
    static constexpr pixelformat_t kCode = kPixelFormatB5G5R5X1;
    static constexpr int kBytesPerPixel = 2;
};
