/*
 * Decides whether a converter may walk a buffer's rows, by checking its code and then its strides
 * and chroma row count against its size.
 */
#include "LPixelRows.h"

bool LPixelBufferUsable(const LImageBuffer& buffer, pixelformat_t code)
{
    if (buffer.GetCode() != code || !buffer.IsValid())
        return false;
    const LImageFormat& format = buffer.GetFormat();
    if (LPixelFormatIsPlanar(code)) {
        const uint64_t chromaBytes = (uint64_t(format.width) + 1) / 2;
        // Odd heights round up, so 5 rows need 3 chroma rows; the 64-bit sum keeps the largest
        // height from overflowing.
        const int32_t chromaRows = int32_t((int64_t(format.height) + 1) / 2);
        return format.ChromaRows() >= chromaRows && format.stride >= uint64_t(format.width) && format.strideU >= chromaBytes &&
               format.strideV >= chromaBytes && buffer.GetPlaneData(1) && buffer.GetPlaneData(2);
    }
    // YUYV rows end with a whole group even for an odd width.
    const uint64_t rowBytes = code == kPixelFormatYUYV422 ? (uint64_t(format.width) + 1) / 2 * 4
                                                          : LPixelFormatRowBytes(code, format.width);
    return format.stride >= rowBytes;
}
