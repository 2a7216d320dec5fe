/*
 * Reads a .bmp file by checking its 14-byte header and leaving the rest to the DIB reader. Process
 * needs the stream at the file's first byte, and HeaderLoad moves it on to where the DIB header
 * starts.
 */
#include "LProcessBMPLoad.h"

#include "LImageCodec.h"
#include "LInputStreamNumbers.h"
#include "LProcessDIBLoad.h"

namespace {

constexpr uint32_t kReservedBytes = 4;

} // namespace

LProcessResult LProcessBMPLoad<LInputStreamBuffer>::HeaderLoad(LCODEC_BMP_Header& header)
{
    if (!LReadUInt16LE(stream, header.type) || !LReadUInt32LE(stream, header.fileSize))
        return kProcessFailed;
    if (stream.GetRemaining() < kReservedBytes)
        return kProcessFailed;
    stream.Skip(kReservedBytes);
    if (!LReadUInt32LE(stream, header.pixelDataOffset))
        return kProcessFailed;
    return kProcessDone;
}

LProcessResult Process(LProcessInterface& job, LProcessBMPLoad<LInputStreamBuffer>& record)
{
    LImageSetDecodingStatus(job, "BMP");
    const uint64_t start = record.stream.GetPosition();
    LCODEC_BMP_Header header;
    if (record.HeaderLoad(header) != kProcessDone || header.type != LCODEC_BMP_Header::kTypeBM)
        return kProcessFailed;

    // The header counts the offset from the file's first byte, so the start position is added: a
    // file at 100 with offset 54 has its pixels at 154.
    LProcessDIBLoad<LInputStreamBuffer> dib(record.stream, start + header.pixelDataOffset, record.buffer);
    LProcessInterfaceSubProcess sub(job, 0.0, 1.0);
    const LProcessResult result = Process(sub, dib);
    if (result == kProcessDone)
        record.bitsPerPixel = dib.bitsPerPixel;
    return result;
}
