/*
 * Decodes a black-and-white WBMP image into a B8G8R8 buffer. Process reads the header fields in
 * stream order, checks the claimed size against the cap and the remaining data, and only then
 * creates the buffer and expands the bits row by row. All reads advance the record's own stream,
 * so their order must not change.
 */
#include "LProcessWBMPLoad.h"

#include "LImageCodec.h"
#include "LImageRowProgress.h"

#include <cstring>
#include <limits>

namespace {

constexpr uint32_t kType0 = 0;
constexpr uint8_t kFixedHeader = 0;
constexpr uint8_t kMoreBytesBit = 0x80;
constexpr uint8_t kValueBits = 0x7F;
constexpr int32_t kLoadedDepth = 2;

} // namespace

LProcessResult LProcessWBMPLoad<LInputStreamBuffer>::ReadMultiByteInteger(uint32_t& value)
{
    value = 0;
    uint8_t byte = 0;
    do {
        if (!stream.ReadByte(byte))
            return kProcessFailed;
        // Appends seven bits below those already read: 0x81 0x00 gives 1, then 1 * 128 + 0 = 128.
        value = value << 7 | (byte & kValueBits); // high bits fall off
    } while (byte & kMoreBytesBit);
    return kProcessDone;
}

LProcessResult Process(LProcessInterface& job, LProcessWBMPLoad<LInputStreamBuffer>& record)
{
    LImageSetDecodingStatus(job, "WBMP");
    uint32_t type = 0;
    const LProcessResult typeResult = record.ReadMultiByteInteger(type);
    if (typeResult != kProcessDone)
        return typeResult;
    if (type != kType0)
        return LImageRefuse(LImageRefusal::kUnsupported);
    uint8_t fixed = 0;
    if (!record.stream.ReadByte(fixed) || fixed != kFixedHeader)
        return kProcessFailed;
    uint32_t width = 0, height = 0;
    LProcessResult result = record.ReadMultiByteInteger(width);
    if (result != kProcessDone)
        return result;
    result = record.ReadMultiByteInteger(height);
    if (result != kProcessDone)
        return result;

    // Height is still unchecked here, so it is clamped to keep the cast in range.
    LImageRowProgress progress(job, int32_t(std::min<uint32_t>(height, std::numeric_limits<int32_t>::max())));
    if (!progress.Start())
        return kProcessStopped;

    // Refused before anything is allocated: sizes past the cap, or rows the
    // data cannot hold.
    const uint64_t rowBytes = (uint64_t(width) + 7) / 8;
    // The range tests come first so that the casts to int32_t keep their values; they also keep
    // rowBytes * height below within 64 bits.
    if (width > uint32_t(std::numeric_limits<int32_t>::max()) || height > uint32_t(std::numeric_limits<int32_t>::max()) ||
        !LImageSizeWithinPixelCap(int32_t(width), int32_t(height)))
        return LImageRefuse(LImageRefusal::kTooLarge);
    if (rowBytes * height > record.stream.GetRemaining())
        return LImageRefuse(LImageRefusal::kTruncated);
    LImageBuffer& buffer = record.buffer;
    buffer.Create(kPixelFormatB8G8R8, int32_t(width), int32_t(height));
    if (!buffer.IsValid())
        return LImageRefuse(LImageRefusal::kTooLarge);

    uint8_t line[4096];
    for (int32_t y = 0; y < int32_t(height); ++y) {
        uint8_t* out = buffer.GetScreenRow(y);
        // Takes the row in pieces of at most 4096 bytes, so the fixed line buffer serves rows of
        // greater length.
        for (uint64_t done = 0; done < rowBytes;) {
            const uint64_t chunk = std::min<uint64_t>(rowBytes - done, sizeof line);
            if (record.stream.Read(line, chunk) != chunk)
                return kProcessFailed;
            const uint64_t firstPixel = done * 8;
            // Leaves out the padding bits of the last byte. A width of 10 takes 2 bytes, yet x
            // stops at 9, bit 0x40 of the second byte.
            const uint64_t lastPixel = std::min<uint64_t>((done + chunk) * 8, width);
            for (uint64_t x = firstPixel; x < lastPixel; ++x) {
                const uint8_t bits = line[(x - firstPixel) / 8];
                std::memset(out + 3 * x, (bits & (0x80 >> (x % 8))) ? 255 : 0, 3);
            }
            done += chunk;
        }
        if (!progress.Row())
            return kProcessStopped;
    }
    // Set only after the last row, so a failed or stopped load leaves depth unchanged.
    record.depth = kLoadedDepth;
    return kProcessDone;
}
