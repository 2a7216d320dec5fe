/*
 * Works out how many bytes an image takes, from bits per pixel through row bytes and strides to
 * the whole buffer. SetDefaultAlignment derives the stride and chroma fields from code, width and
 * height, and the size functions multiply whatever those fields hold, so default strides must be
 * set again after one of the three changes. A stride or 32-bit size that does not fit becomes 0
 * instead of wrapping.
 */
#include "LImageFormat.h"

#include <limits>

namespace {

constexpr uint32_t kStrideAlignmentBytes = 4;

} // namespace

int LPixelFormatBitsPerPixel(pixelformat_t code)
{
    switch (code) {
    case kPixelFormatB8G8R8A8:
    case kPixelFormatR8G8B8A8:
        return 32;
    case kPixelFormatB8G8R8:
        return 24;
    case kPixelFormatB5G6R5:
    case kPixelFormatB5G5R5A1:
    case kPixelFormatB5G5R5X1:
    case kPixelFormatYUYV422:
        return 16;
    case kPixelFormat4Bit:
        return 4;
    case kPixelFormatI8:
        return 8;
    // Planar formats get 0 here too; SetDefaultAlignment handles them before it asks for row
    // bytes.
    default:
        return 0;
    }
}

int LPixelFormatBytesPerStep(pixelformat_t code)
{
    switch (code) {
    case kPixelFormatB8G8R8A8:
    case kPixelFormatR8G8B8A8:
        return 4;
    case kPixelFormatB8G8R8:
        return 3;
    case kPixelFormatB5G6R5:
    case kPixelFormatB5G5R5A1:
    case kPixelFormatB5G5R5X1:
        return 2;
    // Never 0, unlike the bits per pixel: a 4-bit format also steps a whole byte.
    default:
        return 1;
    }
}

bool LPixelFormatIsPlanar(pixelformat_t code)
{
    return code == kPixelFormatYUV420P || code == kPixelFormatYUVJ420P;
}

uint64_t LPixelFormatRowBytes(pixelformat_t code, int32_t width)
{
    if (width <= 0)
        return 0;
    // Rounds up to whole bytes: three 4-bit pixels give (12 + 7) / 8 = 2.
    return (uint64_t(LPixelFormatBitsPerPixel(code)) * uint64_t(width) + 7) / 8;
}

void LImageFormat::SetDefaultAlignment()
{
    strideU = strideV = 0;
    widthU = widthV = heightU = heightV = 0;

    if (LPixelFormatIsPlanar(code)) {
        if (width <= 0 || height <= 0) {
            stride = 0;
            return;
        }
        // Odd sizes round up, so width 5 gets 3 chroma columns; 64 bits keep the + 1 from
        // overflowing.
        const int32_t chromaWidth = int32_t((int64_t(width) + 1) / 2);
        const int32_t chromaHeight = int32_t((int64_t(height) + 1) / 2);
        stride = uint32_t(width);
        strideU = strideV = uint32_t(chromaWidth);
        widthU = widthV = chromaWidth;
        heightU = heightV = chromaHeight;
        return;
    }

    // In 64 bits: bits per pixel times a large width does not fit in 32, and
    // a wrapped stride would let a codec write past the block.
    const uint64_t rowBytes = LPixelFormatRowBytes(code, width);
    // Rounds up to a multiple of 4: five B8G8R8 pixels take 15 bytes and get a stride of 16.
    const uint64_t aligned = (rowBytes + kStrideAlignmentBytes - 1) / kStrideAlignmentBytes * kStrideAlignmentBytes;
    stride = (height < 0 || aligned > std::numeric_limits<uint32_t>::max()) ? 0 : uint32_t(aligned);
}

int32_t LImageFormat::ChromaRows() const
{
    // A chroma height that was set wins over the derived half.
    if (heightU != 0)
        return heightU;
    if (height <= 0)
        return 0;
    return int32_t((int64_t(height) + 1) / 2);
}

uint64_t LImageFormat::CalculateBufferSize64() const
{
    if (height <= 0)
        return 0;
    // Both products stay below 2^63: 31-bit row counts times 32-bit strides.
    const uint64_t chromaRows = uint64_t(ChromaRows() > 0 ? ChromaRows() : 0);
    // A planar 5 x 3 image takes 3 * 5 + 2 * (3 + 3) = 27 bytes. Without chroma strides the second
    // product is 0.
    return uint64_t(height) * stride + chromaRows * (uint64_t(strideU) + strideV);
}

uint32_t LImageFormat::CalculateBufferSize() const
{
    const uint64_t size = CalculateBufferSize64();
    // Here 0 can mean too large as well as empty; CalculateBufferSize64 tells the two apart.
    return size > std::numeric_limits<uint32_t>::max() ? 0 : uint32_t(size);
}

LImageFormat LImageFormat::WithDefaultAlignment(pixelformat_t code, int32_t width, int32_t height)
{
    LImageFormat format;
    format.code = code;
    format.width = width;
    format.height = height;
    format.SetDefaultAlignment();
    return format;
}
