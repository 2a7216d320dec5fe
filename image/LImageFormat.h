#pragma once

#include <cstdint>

// Pixel-format codes shared by images, video and the pixel converters.
using pixelformat_t = int32_t;

constexpr pixelformat_t kPixelFormatNone = -1;
constexpr pixelformat_t kPixelFormatB8G8R8A8 = 0; // bytes B, G, R, A (straight alpha)
constexpr pixelformat_t kPixelFormatB8G8R8 = 1;   // bytes B, G, R
constexpr pixelformat_t kPixelFormatB5G6R5 = 2;   // LE word: B 0-4, G 5-10, R 11-15
constexpr pixelformat_t kPixelFormatB5G5R5A1 = 3; // LE word: B 0-4, G 5-9, R 10-14, A 15
constexpr pixelformat_t kPixelFormatB5G5R5X1 = 4; // as B5G5R5A1, bit 15 meaningless
constexpr pixelformat_t kPixelFormatR8G8B8A8 = 5; // bytes R, G, B, A
constexpr pixelformat_t kPixelFormatYUYV422 = 6;  // packed Y0 U Y1 V
constexpr pixelformat_t kPixelFormatYUV420P = 7;  // planar, studio range
constexpr pixelformat_t kPixelFormatYUVJ420P = 8; // planar, full range
constexpr pixelformat_t kPixelFormat4Bit = 9;
constexpr pixelformat_t kPixelFormatI8 = 10; // index or grey level

// Bits per pixel of a packed code (the stride rule); 0 for planar codes and
// for codes outside 0..10.
int LPixelFormatBitsPerPixel(pixelformat_t code);

// Bytes an iterator advances per pixel: 4, 3, 2, or 1 for every other code.
int LPixelFormatBytesPerStep(pixelformat_t code);

bool LPixelFormatIsPlanar(pixelformat_t code);

// Bytes that hold the pixels of one packed row (a half byte of a 4-bit row
// counts as a whole byte).
uint64_t LPixelFormatRowBytes(pixelformat_t code, int32_t width);

// Description of the pixels of an image buffer.
struct LImageFormat {
    pixelformat_t code = kPixelFormatNone;
    int32_t width = 0;
    int32_t height = 0;
    int32_t resolutionX = 0; // as the source file gave it, 0 when it gave none
    int32_t resolutionY = 0;
    uint32_t stride = 0;     // bytes from one row of the first plane to the next
    bool bottomUp = false;   // the first row in memory is the bottom row
    uint32_t strideU = 0;    // chroma planes (planar codes only)
    uint32_t strideV = 0;
    int32_t widthU = 0;
    int32_t widthV = 0;
    int32_t heightU = 0;     // used for both chroma planes by the size
    int32_t heightV = 0;

    // Stride and chroma fields from code, width and height. A format whose
    // stride would not fit in 32 bits, or with a negative size, gets stride
    // 0 and so never makes a valid buffer.
    void SetDefaultAlignment();
    // A format of code and size with the default alignment.
    static LImageFormat WithDefaultAlignment(pixelformat_t code, int32_t width, int32_t height);

    // Bytes of all planes.
    uint64_t CalculateBufferSize64() const;
    // The same, or 0 when it does not fit in 32 bits.
    uint32_t CalculateBufferSize() const;

    // Rows of each chroma plane (0 for packed codes).
    int32_t ChromaRows() const;
};
