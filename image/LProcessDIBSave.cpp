/*
 * Writes a picture as a device-independent bitmap: a header, then uncompressed rows from the
 * bottom up, each padded to a multiple of four bytes. Process checks format and size, lets
 * HeaderSave write the header, and sends the rows out either straight from the buffer or converted
 * pixel by pixel. The size of the pixel data is filled in last by going back into the header, so
 * the stream must allow its position to be moved. The header is found again from the position on
 * entry, so other data may stand in front of it.
 */
#include "LProcessDIBSave.h"

#include "LImageCodec.h"
#include "LImageConstIterator.h"

#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace {

constexpr uint16_t kPlanes = 1;
constexpr uint32_t kRowAlignmentBytes = 4;
// Header size, width and height (4 bytes each), planes and bits per pixel (2 each) and compression
// (4) come first: 12 + 4 + 4 = 20. A change to the write order in HeaderSave must be matched here.
constexpr uint32_t kImageSizeField = 20; // from the start of the header
constexpr double kRowsProgressStart = 0.2;
constexpr double kRowsProgressSpan = 0.8;

} // namespace

LProcessResult LProcessDIBSave<LOutputStreamByteArray>::HeaderSave(LCODEC_DIB_Header& header)
{
    header.headerSize = LCODEC_DIB_Header::kInfoBytes;
    header.planes = kPlanes;
    // Above 8 bits pixels carry their colour themselves and no table follows; at 8 or fewer the
    // caller's count stands.
    if (header.bitsPerPixel > 8)
        header.coloursUsed = 0;
    header.importantColours = header.coloursUsed;
    // The order of these writes is the file layout; the chain ends at the first write that fails.
    const bool ok = stream.WriteUInt32LE(header.headerSize) && stream.WriteUInt32LE(uint32_t(header.width)) &&
                    stream.WriteUInt32LE(uint32_t(header.height)) && stream.WriteUInt16LE(header.planes) &&
                    stream.WriteUInt16LE(header.bitsPerPixel) && stream.WriteUInt32LE(header.compression) &&
                    stream.WriteUInt32LE(header.imageSize) && stream.WriteUInt32LE(uint32_t(header.resolutionX)) &&
                    stream.WriteUInt32LE(uint32_t(header.resolutionY)) && stream.WriteUInt32LE(header.coloursUsed) &&
                    stream.WriteUInt32LE(header.importantColours);
    return ok ? kProcessDone : kProcessFailed;
}

LProcessResult Process(LProcessInterface& job, LProcessDIBSave<LOutputStreamByteArray>& record)
{
    LImageSetEncodingStatus(job, "DIB");
    if (record.code != kPixelFormatB8G8R8A8 && record.code != kPixelFormatB8G8R8)
        return kProcessFailed;
    const LImageBuffer& source = record.source;
    const bool withAlpha = record.code == kPixelFormatB8G8R8A8;
    const uint32_t bytesPerPixel = withAlpha ? 4 : 3;
    const int32_t width = source.GetWidth();
    const int32_t height = source.GetHeight();
    // Rounds the row up to whole groups of four bytes: 5 pixels of 3 bytes give 15, (15 + 3) / 4 *
    // 4 = 16, so one padding byte. The 64-bit sum keeps a wide row from wrapping before the limit
    // is tested below.
    const uint64_t stride64 =
        (uint64_t(width) * bytesPerPixel + kRowAlignmentBytes - 1) / kRowAlignmentBytes * kRowAlignmentBytes;
    if (width <= 0 || height <= 0 || stride64 > std::numeric_limits<uint32_t>::max())
        return kProcessFailed;
    const uint32_t stride = uint32_t(stride64);

    LOutputStreamByteArray& stream = record.stream;
    const uint32_t headerPosition = stream.GetPosition();
    LCODEC_DIB_Header header;
    header.width = width;
    header.height = height;
    header.resolutionX = source.GetFormat().resolutionX;
    header.resolutionY = source.GetFormat().resolutionY;
    header.bitsPerPixel = uint16_t(bytesPerPixel * 8);
    header.compression = LCODEC_DIB_Header::kCompressionNone;
    if (record.HeaderSave(header) != kProcessDone)
        return kProcessFailed;
    const uint32_t dataPosition = stream.GetPosition();
    stream.Reserve(uint64_t(dataPosition) + stride64 * uint64_t(height));

    std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[stride]());
    if (!row)
        return kProcessFailed;
    // Rows already in the file's pixel layout are written as they are.
    const bool sameLayout = source.GetCode() == record.code;
    const uint32_t pixelBytes = uint32_t(width) * bytesPerPixel;
    // Only the converting branch uses this iterator. It runs on from row to row, so each pass must
    // consume exactly `width` pixels.
    LImageConstIterator it(source, kScanRowsBottomUp);
    for (int32_t rowsWritten = 0; rowsWritten < height;) {
        if (sameLayout) {
            // row holds zeros for the padding.
            if (!stream.WriteBytes(source.GetScreenRow(height - 1 - rowsWritten), pixelBytes) ||
                !stream.WriteBytes(row.get(), stride - pixelBytes))
                return kProcessFailed;
            ++rowsWritten;
            job.SetProgress(kRowsProgressStart + kRowsProgressSpan * double(rowsWritten) / double(height));
            if (job.IsToStop())
                return kProcessStopped;
            continue;
        }
        uint8_t* out = row.get();
        for (int32_t x = 0; x < width; ++x, ++it) {
            const LPixelColour c = it.Read();
            *out++ = c.blue;
            *out++ = c.green;
            *out++ = c.red;
            if (withAlpha)
                *out++ = c.alpha;
        }
        std::memset(out, 0, size_t(row.get() + stride - out));
        if (!stream.WriteBytes(row.get(), stride))
            return kProcessFailed;
        ++rowsWritten;
        job.SetProgress(kRowsProgressStart + kRowsProgressSpan * double(rowsWritten) / double(height));
        if (job.IsToStop())
            return kProcessStopped;
    }

    const uint32_t end = stream.GetPosition();
    // The row data began at dataPosition, so its length is known only now; the position then
    // returns to the end, even after a failed write, so that later output follows the picture.
    stream.SetPosition(headerPosition + kImageSizeField);
    const bool patched = stream.WriteUInt32LE(end - dataPosition);
    stream.SetPosition(end);
    if (!patched)
        return kProcessFailed;
    record.paletteEntries = header.coloursUsed;
    return kProcessDone;
}
