/*
 * Writes an image as a run-length encoded PCX file with three 8-bit planes. Process fills in a
 * header, sends it out through HeaderSave and then walks the pixels from the top row down, feeding
 * each colour to its own encoder. At the end of a row the encoders are written in the order red,
 * green, blue, which is the plane order of the format. The output goes to the stream as it is
 * made, so a failed or stopped job can leave a partial file there.
 */
#include "LProcessPCXSave.h"

#include "LImageCodec.h"
#include "LImageConstIterator.h"
#include "LPCXRLEEncoder.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t kManufacturer = 10;
constexpr uint8_t kVersion = 5;
constexpr uint8_t kEncodingRLE = 1;
constexpr uint8_t kBitsPerPlane = 8;
constexpr uint8_t kPlanes = 3;
constexpr uint16_t kPaletteInformation = 1;
constexpr double kDotsPerInchPerPixelPerMetre = 0.0254;
constexpr int32_t kLargestWidth = 65534;  // bytes per line, rounded up to even, is a 16-bit field
constexpr int32_t kLargestHeight = 65536; // y max, height - 1, is a 16-bit field

// The fraction is dropped, not rounded: 3000 pixels per metre are 76.2 and give 76. Negative
// resolutions become 0, and the upper clamp keeps the cast within 16 bits.
uint16_t DotsPerInch(int32_t pixelsPerMetre)
{
    const double dpi = double(pixelsPerMetre) * kDotsPerInchPerPixelPerMetre;
    return uint16_t(std::clamp(dpi, 0.0, 65535.0));
}

// Low byte first, the reverse of LE16 in the loader: 640 is stored as 0x80 0x02.
void PutLE16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

} // namespace

LProcessResult LProcessPCXSave<LOutputStreamByteArray>::HeaderSave(const LCODEC_PCX_Header& header)
{
    // Zeroed because the assignments below cover only part of the header; every byte they leave
    // out is written as 0.
    uint8_t bytes[LCODEC_PCX_Header::kBytes] = {};
    bytes[0] = kManufacturer;
    bytes[1] = kVersion;
    bytes[2] = header.encoding;
    bytes[3] = header.bitsPerPixel;
    PutLE16(bytes + 4, header.xMin);
    PutLE16(bytes + 6, header.yMin);
    PutLE16(bytes + 8, header.xMax);
    PutLE16(bytes + 10, header.yMax);
    PutLE16(bytes + 12, header.resolutionX);
    PutLE16(bytes + 14, header.resolutionY);
    bytes[65] = header.planes;
    PutLE16(bytes + 66, header.bytesPerLine);
    PutLE16(bytes + 68, kPaletteInformation);
    return stream.WriteBytes(bytes, sizeof bytes) ? kProcessDone : kProcessFailed;
}

LProcessResult Process(LProcessInterface& job, LProcessPCXSave<LOutputStreamByteArray>& record)
{
    LImageSetEncodingStatus(job, "PCX");
    const LImageBuffer& source = record.source;
    const int32_t width = source.GetWidth();
    const int32_t height = source.GetHeight();
    // The header's 16-bit fields cannot describe a larger image.
    if (width <= 0 || height <= 0 || width > kLargestWidth || height > kLargestHeight)
        return kProcessFailed;

    LCODEC_PCX_Header header;
    header.encoding = kEncodingRLE;
    header.bitsPerPixel = kBitsPerPlane;
    // The maxima are the last column and row, not the size: a width of 640 gives 639. The size
    // test above keeps these casts from wrapping.
    header.xMax = uint16_t(width - 1);
    header.yMax = uint16_t(height - 1);
    header.resolutionX = DotsPerInch(source.GetFormat().resolutionX);
    header.resolutionY = DotsPerInch(source.GetFormat().resolutionY);
    header.planes = kPlanes;
    // Rounds up to an even number: 5 gives 6 and 6 stays 6.
    header.bytesPerLine = uint16_t((width + 1) & ~1);
    if (record.HeaderSave(header) != kProcessDone)
        return kProcessFailed;

    LPCXRLEEncoder encoders[kPlanes];
    for (LPCXRLEEncoder& encoder : encoders) {
        // In PCX coding a lone value of 192 or more takes two bytes, a count and the value, so a
        // line can double in size.
        if (!encoder.Init(2 * uint32_t(header.bytesPerLine) + 1))
            return kProcessFailed;
    }
    // One iterator serves the whole image and is never set back, so the inner loop must step it
    // exactly width times per row.
    LImageConstIterator it(source, kScanRowsTopDown);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x, ++it) {
            const LPixelColour c = it.Read();
            encoders[0].AppendValue(c.red);
            encoders[1].AppendValue(c.green);
            encoders[2].AppendValue(c.blue);
        }
        // Each encoder holds one plane of this row. Its result is passed on unchanged, so the
        // caller sees the encoder's own reason for ending.
        for (LPCXRLEEncoder& encoder : encoders) {
            const LProcessResult result = encoder.WriteRow(record.stream);
            if (result != kProcessDone)
                return result;
        }
        job.SetProgress(double(y + 1) / double(height));
        // Tested after the last row too, so a late request returns kProcessStopped although all
        // rows have been written.
        if (job.IsToStop())
            return kProcessStopped;
    }
    return kProcessDone;
}
