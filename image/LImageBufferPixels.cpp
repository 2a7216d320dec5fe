/*
 * Presents a buffer as rows of four-byte pixels, either by pointing at the buffer's own memory or
 * by filling a block through LImageConstIterator. Make settles size and alpha first, then picks
 * the path. In place, the result only borrows the buffer's memory, so the buffer must keep its
 * pixels for as long as the result is used.
 */
#include "LImageBufferPixels.h"

#include "LImageConstIterator.h"

#include <new>

namespace {

constexpr int kBytesPerPixel = 4;
constexpr uint8_t kOpaque = 255;

// Whether every pixel of the rows is fully opaque: such an image is handed
// over without alpha, so encoders write no alpha channel for it.
bool AllOpaque(const ImagePixels& pixels)
{
    for (int32_t y = 0; y < pixels.height; ++y) {
        const uint8_t* row = pixels.Row(y);
        uint8_t all = kOpaque;
        // ANDing keeps 255 only while every alpha is 255: one 254 turns the row's result into 254
        // and ends the scan.
        for (int32_t x = 0; x < pixels.width; ++x)
            all &= row[size_t(x) * kBytesPerPixel + 3];
        if (all != kOpaque)
            return false;
    }
    return true;
}

} // namespace

bool LImageBufferPixels::Make(const LImageBuffer& buffer, bool skipAlpha)
{
    const pixelformat_t code = buffer.GetCode();
    if (!buffer.IsValid() || buffer.GetWidth() < 1 || buffer.GetHeight() < 1 ||
        (code != kPixelFormatB8G8R8A8 && code != kPixelFormatB8G8R8 && code != kPixelFormatB5G5R5X1))
        return false;
    const int32_t width = buffer.GetWidth();
    const int32_t height = buffer.GetHeight();
    mPixels.width = width;
    mPixels.height = height;
    mPixels.alpha = code == kPixelFormatB8G8R8A8 && !skipAlpha;
    if (code == kPixelFormatB8G8R8A8 && !buffer.IsBottomUp()) {
        mPixels.rows = buffer.GetScreenRow(0);
        mPixels.stride = buffer.GetStride();
        // AllOpaque reads through mPixels, so rows and stride are set before it runs.
        mPixels.alpha = mPixels.alpha && !AllOpaque(mPixels);
        return true;
    }
    // Copied rows have no padding, so `out` runs on from one row to the next: width 3 gives a
    // stride of 12.
    const size_t stride = size_t(width) * kBytesPerPixel;
    mBlock.reset(new (std::nothrow) uint8_t[stride * size_t(height)]);
    if (!mBlock)
        return false;
    uint8_t* out = mBlock.get();
    for (LImageConstIterator it(buffer, kScanRowsTopDown); it.IsOnPixel(); ++it, out += kBytesPerPixel) {
        const LPixelColour c = it.Read();
        out[0] = c.blue, out[1] = c.green, out[2] = c.red, out[3] = c.alpha;
    }
    mPixels.rows = mBlock.get();
    mPixels.stride = stride;
    mPixels.alpha = mPixels.alpha && !AllOpaque(mPixels);
    return true;
}
