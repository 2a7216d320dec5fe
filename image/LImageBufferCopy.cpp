/*
 * Copies pixels between two buffers of the same format code and size, and does nothing when they
 * differ or either is invalid. Identical block layouts are copied in one go; otherwise rows are
 * copied one at a time, so that strides may differ. The destination keeps its own stride and
 * bottom-up flag.
 */
#include "LImageBufferCopy.h"

#include "LImageBuffer.h"

#include <algorithm>
#include <cstring>

namespace {

bool SameBlockLayout(const LImageFormat& a, const LImageFormat& b)
{
    return a.bottomUp == b.bottomUp && a.stride == b.stride && a.strideU == b.strideU && a.strideV == b.strideV;
}

// Copies `rows` rows of `rowBytes`, each side stepping by its own stride.
void CopyRows(uint8_t* destination, uint32_t destinationStride, const uint8_t* source, uint32_t sourceStride,
              int32_t rows, size_t rowBytes)
{
    for (int32_t row = 0; row < rows; ++row)
        std::memcpy(destination + uint64_t(row) * destinationStride, source + uint64_t(row) * sourceStride, rowBytes);
}

// Copies the first plane top row first on both sides, each side with its
// own stride and bottom-up flag.
void CopyScreenRows(LImageBuffer& destination, const LImageBuffer& source, size_t rowBytes)
{
    for (int32_t row = 0; row < source.GetHeight(); ++row)
        std::memcpy(destination.GetScreenRow(row), source.GetScreenRow(row), rowBytes);
}

} // namespace

void LImageBufferCopy(LImageBuffer& destination, const LImageBuffer& source)
{
    // Comparing stores also catches a buffer copied onto itself, where memcpy would be given
    // overlapping memory.
    if (!destination.IsValid() || !source.IsValid() || destination.GetStore() == source.GetStore())
        return;
    const LImageFormat& to = destination.GetFormat();
    const LImageFormat& from = source.GetFormat();
    if (to.code != from.code || to.width != from.width || to.height != from.height)
        return;

    // Both must be in block mode, because in plane-pointer mode the planes need not lie in one
    // block.
    if (SameBlockLayout(to, from) && destination.GetStoreMode() == kImageStoreModeBlock &&
        source.GetStoreMode() == kImageStoreModeBlock) {
        std::memcpy(destination.GetPlaneData(0), source.GetPlaneData(0),
                    std::min(to.CalculateBufferSize(), from.CalculateBufferSize()));
        return;
    }

    if (LPixelFormatIsPlanar(from.code)) {
        CopyScreenRows(destination, source, size_t(from.width));
        // Odd sizes round up: 5 rows have 3 chroma rows. Widening to 64 bits keeps the + 1 from
        // overflowing at the largest int32_t.
        const int32_t chromaRows = int32_t((int64_t(from.height) + 1) / 2);
        const size_t chromaBytes = size_t((int64_t(from.width) + 1) / 2);
        CopyRows(destination.GetPlaneData(1), to.strideU, source.GetPlaneData(1), from.strideU, chromaRows, chromaBytes);
        CopyRows(destination.GetPlaneData(2), to.strideV, source.GetPlaneData(2), from.strideV, chromaRows, chromaBytes);
        return;
    }

    // Only the bytes that hold pixels are copied, so stride padding in the destination stays as it
    // was.
    CopyScreenRows(destination, source, size_t(LPixelFormatRowBytes(from.code, from.width)));
}
