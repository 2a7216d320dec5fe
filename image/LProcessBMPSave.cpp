/*
 * Writes an image as a .bmp file, visiting the file header twice. Process puts the header down
 * first to hold its place, converts the pixels if the settings ask for another format, lets the
 * DIB writer append its part, and then goes back to fill in the file size and pixel offset, which
 * are known only by then. Those fields are found at fixed stream positions, so the file must start
 * at position 0 of the stream.
 */
#include "LProcessBMPSave.h"

#include "LImageCodec.h"
#include "LImageIterator.h"
#include "LProcessDIBSave.h"

namespace {

constexpr int32_t kChoice24Bits = 0;
constexpr int32_t kChoice32Bits = 1;
constexpr pixelformat_t kRefusedCode = 10; // the DIB writer takes only codes 0 and 1
constexpr uint32_t kFileSizeField = 2;
constexpr uint32_t kPixelDataOffsetField = 10;
constexpr uint32_t kHeadersBytes = LCODEC_BMP_Header::kBytes + LCODEC_DIB_Header::kInfoBytes;
constexpr uint32_t kPaletteEntryBytes = 4;

uint8_t Blend(uint8_t component, uint8_t background, uint8_t alpha)
{
    // Dividing by 256 rounds down a little: component 200 over background 100 at alpha 128 gives
    // 38300 >> 8 = 149. At alpha 255 a component of 255 would come out as 254, which is why the
    // callers take opaque pixels over without blending.
    return uint8_t((uint32_t(component) * alpha + uint32_t(background) * (255u - alpha)) >> 8);
}

// Copies `source` into `copy` of the target code: 24-bit pixels laid on the
// background, 32-bit pixels made opaque.
bool Convert(const LImageBuffer& source, pixelformat_t code, LPixelColour background, LImageBuffer& copy)
{
    copy.Create(code, source.GetWidth(), source.GetHeight());
    if (!copy.IsValid())
        return false;
    if (source.GetCode() == kPixelFormatB8G8R8A8 && code == kPixelFormatB8G8R8) {
        // The common case row by row, as the iterators below would do it.
        const int32_t width = source.GetWidth();
        for (int32_t y = 0; y < source.GetHeight(); ++y) {
            const uint8_t* in = source.GetScreenRow(y);
            uint8_t* out = copy.GetScreenRow(y);
            for (int32_t x = 0; x < width; ++x, in += 4, out += 3) {
                const uint8_t alpha = in[3];
                if (alpha == 255) {
                    out[0] = in[0], out[1] = in[1], out[2] = in[2];
                } else {
                    out[0] = Blend(in[0], background.blue, alpha);
                    out[1] = Blend(in[1], background.green, alpha);
                    out[2] = Blend(in[2], background.red, alpha);
                }
            }
        }
        return true;
    }
    LImageConstIterator in(source, kScanRowsTopDown);
    for (LImageIterator out(copy, kScanRowsTopDown); out.IsOnPixel() && in.IsOnPixel(); ++out, ++in) {
        LPixelColour c = in.Read();
        if (code == kPixelFormatB8G8R8 && c.alpha != 255) {
            c.red = Blend(c.red, background.red, c.alpha);
            c.green = Blend(c.green, background.green, c.alpha);
            c.blue = Blend(c.blue, background.blue, c.alpha);
        }
        c.alpha = 255;
        out.Write(c);
    }
    return true;
}

} // namespace

LProcessResult LProcessBMPSave<LOutputStreamByteArray>::HeaderSave(LCODEC_BMP_Header& header)
{
    header.type = LCODEC_BMP_Header::kTypeBM;
    const bool ok = stream.WriteUInt16LE(header.type) && stream.WriteUInt32LE(header.fileSize) &&
                    stream.WriteUInt32LE(0) && stream.WriteUInt32LE(header.pixelDataOffset);
    return ok ? kProcessDone : kProcessFailed;
}

LProcessResult Process(LProcessInterface& job, LProcessBMPSave<LOutputStreamByteArray>& record)
{
    LImageSetEncodingStatus(job, "BMP");
    LCODEC_BMP_Header header;
    if (record.HeaderSave(header) != kProcessDone)
        return kProcessFailed;

    const int32_t choice = record.settings.GetPixelFormat();
    const pixelformat_t code = choice == kChoice24Bits   ? kPixelFormatB8G8R8
                               : choice == kChoice32Bits ? kPixelFormatB8G8R8A8
                                                         : kRefusedCode;
    LImageBuffer copy;
    // A source already in the chosen format is handed on uncopied, so a 32-bit one does not have
    // its alpha set to 255 here. A refused choice makes no copy either and is left to the DIB
    // writer.
    const bool convert =
        (code == kPixelFormatB8G8R8 || code == kPixelFormatB8G8R8A8) && code != record.source.GetCode();
    if (convert && !Convert(record.source, code, record.settings.GetBackgroundColour(), copy))
        return kProcessFailed;

    LProcessDIBSave<LOutputStreamByteArray> dib(convert ? copy : record.source, code, record.stream);
    const LProcessResult result = Process(job, dib);
    if (result != kProcessDone)
        return result;
    copy.Reset();

    LOutputStreamByteArray& stream = record.stream;
    const uint32_t end = stream.GetPosition();
    stream.SetPosition(kFileSizeField);
    bool ok = stream.WriteUInt32LE(end);
    stream.SetPosition(kPixelDataOffsetField);
    // With no palette entries the pixels start at 14 + 40 = 54; each entry moves them 4 bytes on.
    ok = ok && stream.WriteUInt32LE(kHeadersBytes + kPaletteEntryBytes * dib.paletteEntries);
    // Goes back to the end even when a write failed, so that the position is behind the file
    // again.
    stream.SetPosition(end);
    return ok ? kProcessDone : kProcessFailed;
}
