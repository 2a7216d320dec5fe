#include "LImageBufferPixels.h"

#include <cstring>
#include <new>

namespace {

constexpr int kBytesPerPixel = 4;

uint8_t Widen5(uint32_t v) { return uint8_t(v << 3 | v >> 2); }

void WidenRow(pixelformat_t code, const uint8_t* in, uint8_t* out, int32_t width)
{
    for (int32_t x = 0; x < width; ++x, out += kBytesPerPixel) {
        switch (code) {
        case kPixelFormatB8G8R8A8:
            std::memcpy(out, in, kBytesPerPixel);
            in += 4;
            break;
        case kPixelFormatB8G8R8:
            out[0] = in[0], out[1] = in[1], out[2] = in[2], out[3] = 255;
            in += 3;
            break;
        default: { // B5G5R5X1
            const uint32_t v = uint32_t(in[0]) | uint32_t(in[1]) << 8;
            out[0] = Widen5(v & 0x1F), out[1] = Widen5(v >> 5 & 0x1F), out[2] = Widen5(v >> 10 & 0x1F), out[3] = 255;
            in += 2;
            break;
        }
        }
    }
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
        return true;
    }
    const size_t stride = size_t(width) * kBytesPerPixel;
    mBlock.reset(new (std::nothrow) uint8_t[stride * size_t(height)]);
    if (!mBlock)
        return false;
    for (int32_t y = 0; y < height; ++y)
        WidenRow(code, buffer.GetScreenRow(y), mBlock.get() + size_t(y) * stride, width);
    mPixels.rows = mBlock.get();
    mPixels.stride = stride;
    return true;
}
