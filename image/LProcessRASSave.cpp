#include "LProcessRASSave.h"

#include "LImageCodec.h"
#include "LImageConstIterator.h"

#include <limits>
#include <memory>
#include <new>

namespace {

constexpr uint32_t kDepth = 24;

} // namespace

LProcessResult LProcessRASSave<LOutputStreamByteArray>::HeaderSave(const LCODEC_RAS_Header& h)
{
    const bool ok = stream.WriteUInt32BE(h.magic) && stream.WriteUInt32BE(h.width) && stream.WriteUInt32BE(h.height) &&
                    stream.WriteUInt32BE(h.depth) && stream.WriteUInt32BE(h.length) && stream.WriteUInt32BE(h.type) &&
                    stream.WriteUInt32BE(h.mapType) && stream.WriteUInt32BE(h.mapLength);
    return ok ? kProcessDone : kProcessFailed;
}

LProcessResult Process(LProcessInterface& job, LProcessRASSave<LOutputStreamByteArray>& record)
{
    LImageSetEncodingStatus(job, "RAS");
    const LImageBuffer& source = record.source;
    const int32_t width = source.GetWidth();
    const int32_t height = source.GetHeight();
    const uint64_t rowBytes64 = uint64_t(width) * 3 + (width & 1);
    const uint64_t dataBytes = rowBytes64 * uint64_t(height > 0 ? height : 0);
    if (width <= 0 || height <= 0 || dataBytes > std::numeric_limits<uint32_t>::max())
        return kProcessFailed;
    // Rows go through the pixel iterator, which reads planar, YUV and
    // sub-byte formats as magenta: refuse those rather than write that.
    if (!LImageConstIterator::CanRead(source.GetCode()))
        return LImageRefuse(LImageRefusal::kPixelFormat);

    LCODEC_RAS_Header h;
    h.magic = LCODEC_RAS_Header::kMagic;
    h.width = uint32_t(width);
    h.height = uint32_t(height);
    h.depth = kDepth;
    // The length of the image data: readers refuse a standard file without it.
    h.length = uint32_t(dataBytes);
    h.type = LCODEC_RAS_Header::kTypeStandard;
    const LProcessResult headerResult = record.HeaderSave(h);
    if (headerResult != kProcessDone)
        return headerResult;

    const uint32_t rowBytes = uint32_t(rowBytes64);
    std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[rowBytes]()); // the pad byte stays 0
    if (!row)
        return kProcessFailed;
    // The iterator reads any pixel format; alpha is dropped.
    LImageConstIterator it(source, kScanRowsTopDown);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* out = row.get();
        for (int32_t x = 0; x < width; ++x, ++it) {
            const LPixelColour c = it.Read();
            *out++ = c.blue;
            *out++ = c.green;
            *out++ = c.red;
        }
        if (!record.stream.WriteBytes(row.get(), rowBytes))
            return kProcessFailed;
    }
    return kProcessDone;
}
