/*
 * Turns a PCX stream into a B8G8R8 buffer. Process reads the header, refuses the variants it does
 * not handle and checks the sizes before it creates the buffer. A Decoder then undoes the
 * run-length coding one plane line at a time, and each byte goes straight to its place in the
 * screen row. Images with one 8-bit plane take two passes, indices first and colours second,
 * because their palette lies behind the image data. Decoder and palette read share the record's
 * stream, and the Decoder reads ahead, so Finish must run before the palette is read.
 */
#include "LProcessPCXLoad.h"

#include "LImageCodec.h"
#include "LImageRowProgress.h"
#include "LInputStreamNumbers.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr uint8_t kFirstRefusedVersion = 6;
constexpr uint8_t kRefusedVersion = 1;
constexpr uint8_t kCountBase = 192;
constexpr uint8_t kCountMask = 0x3F;
constexpr uint8_t kPaletteMarker = 12;
constexpr uint32_t kPaletteEntries = 256;
constexpr double kPixelsPerMetrePerDotPerInch = 39.37007874015748;
constexpr double kLargestResolutionWord = 2147483647.0; // the image format keeps a signed word
// 63 values from two bytes are 31.5 per byte, rounded up so that the bound never refuses data that
// could suffice: 10 encoded bytes give at most 315 values, and the bound allows 320.
constexpr uint64_t kLongestRepeatPerByte = 32;          // two bytes give at most 63

// Header offsets of the fields past the first twelve bytes.
constexpr uint32_t kResolutionOffset = 12;
constexpr uint32_t kPlanesOffset = 65;
constexpr uint32_t kBytesPerLineOffset = 66;

// The fraction is dropped: 300 dots per inch are 11811.02 per metre and give 11811. Even 65535
// gives only about 2.58 million, far below the upper clamp.
int32_t PixelsPerMetre(uint16_t dotsPerInch)
{
    const double perMetre = double(dotsPerInch) * kPixelsPerMetrePerDotPerInch;
    return int32_t(std::clamp(perMetre, 0.0, kLargestResolutionWord));
}

// Low byte first, whatever the byte order of the machine: the bytes 0x80 0x02 give 640.
uint16_t LE16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

// Decoded bytes of the image data, with repeats carried across lines,
// planes and rows. The encoded bytes are taken from the stream a block at a
// time; Finish gives back what was read ahead.
class Decoder {
public:
    static constexpr uint32_t kBlockBytes = 65536;

    // A failed allocation does not throw but leaves pBlock null, so IsUsable must be checked
    // before the first call of Line.
    Decoder(LInputStreamBuffer& stream, bool encoded)
        : mStream(stream), bEncoded(encoded), pBlock(new (std::nothrow) uint8_t[kBlockBytes])
    {
    }

    bool IsUsable() const { return pBlock != nullptr; }

    // Decodes the `count` bytes of one plane's line, handing each with its
    // index to `emit`; false when the data ends first.
    template <class Emit>
    bool Line(uint32_t count, Emit&& emit)
    {
        for (uint32_t i = 0; i < count;) {
            // Repeats left over from an earlier line are used up before another byte is taken from
            // the data.
            if (iRepeats == 0) {
                uint8_t byte = 0;
                if (!Byte(byte))
                    return false;
                // In encoded data a byte of 192 or more is a count, so a pixel value that high can
                // only arrive as a run, if need be of length 1. For example 0xC5 0x20 stands for
                // five bytes of 0x20. In data that is not encoded each byte is a value.
                if (byte < kCountBase || !bEncoded) {
                    emit(i++, byte);
                    continue;
                }
                if (!Byte(iValue))
                    return false;
                iRepeats = byte & kCountMask; // a count of 0 goes on to the next count byte
                continue;
            }
            // Only what this line still needs is handed out; the rest waits in iRepeats for the
            // next call. With count 4 and i at 2, a run of 5 fills two places and leaves 3.
            const uint32_t n = std::min(iRepeats, count - i);
            for (uint32_t k = 0; k < n; ++k)
                emit(i + k, iValue);
            i += n;
            iRepeats -= n;
        }
        return true;
    }

    bool HasPending() const { return iRepeats > 0; }

    // Leaves the stream right after the last byte decoded.
    void Finish()
    {
        // iHave - iAt bytes were read but not used. If a block of 65536 was used up to 60000, the
        // stream goes back by 5536. Clearing both indexes makes the block count as empty.
        mStream.SetPosition(mStream.GetPosition() - (iHave - iAt));
        iHave = iAt = 0;
    }

private:
    bool Byte(uint8_t& byte)
    {
        // A block may come back shorter than asked for, which is why iHave keeps the real size;
        // only a read of no bytes counts as the end of the data.
        if (iAt == iHave) {
            iHave = uint32_t(mStream.Read(pBlock.get(), kBlockBytes));
            iAt = 0;
            if (iHave == 0)
                return false;
        }
        byte = pBlock[iAt++];
        return true;
    }

    LInputStreamBuffer& mStream;
    bool bEncoded;
    std::unique_ptr<uint8_t[]> pBlock;
    uint32_t iHave = 0;
    uint32_t iAt = 0;
    // Copies of iValue still owed. It outlives a call of Line, which is how one run can cross from
    // a plane or row into the next.
    uint32_t iRepeats = 0;
    uint8_t iValue = 0;
};

} // namespace

// Takes the whole header in one read, so the stream then stands on the first byte of image data.
// The values are only copied out here; Process decides which of them are acceptable.
LProcessResult LProcessPCXLoad<LInputStreamBuffer>::HeaderLoad(LCODEC_PCX_Header& header)
{
    uint8_t bytes[LCODEC_PCX_Header::kBytes];
    if (stream.Read(bytes, sizeof bytes) != sizeof bytes)
        return kProcessFailed;
    header.manufacturer = bytes[0];
    header.version = bytes[1];
    header.encoding = bytes[2];
    header.bitsPerPixel = bytes[3];
    header.xMin = LE16(bytes + 4);
    header.yMin = LE16(bytes + 6);
    header.xMax = LE16(bytes + 8);
    header.yMax = LE16(bytes + 10);
    header.resolutionX = LE16(bytes + kResolutionOffset);
    header.resolutionY = LE16(bytes + kResolutionOffset + 2);
    header.planes = bytes[kPlanesOffset];
    header.bytesPerLine = LE16(bytes + kBytesPerLineOffset);
    return kProcessDone;
}

LProcessResult Process(LProcessInterface& job, LProcessPCXLoad<LInputStreamBuffer>& record)
{
    LImageSetDecodingStatus(job, "PCX");
    LCODEC_PCX_Header header;
    if (record.HeaderLoad(header) != kProcessDone)
        return kProcessFailed;

    // Versions 0 and 2 to 5 pass.
    if (header.version == kRefusedVersion || header.version >= kFirstRefusedVersion)
        return LImageRefuse(LImageRefusal::kUnsupported);
    if (header.bitsPerPixel != 1 && header.bitsPerPixel != 8)
        return LImageRefuse(LImageRefusal::kUnsupported);
    if (header.planes != 1 && header.planes != 3)
        return LImageRefuse(LImageRefusal::kUnsupported);
    // Together with the two tests above this leaves three layouts: 1 bit with one plane, 8 bits
    // with one plane and 8 bits with three. The row loop relies on that.
    if (header.bitsPerPixel == 1 && header.planes != 1)
        return LImageRefuse(LImageRefusal::kUnsupported);
    if (header.xMax < header.xMin || header.yMax < header.yMin)
        return kProcessFailed;
    // Both bounds belong to the image, so 0 to 639 is 640 pixels and equal bounds are one pixel.
    // The sum is done in 32 bits because 0 to 65535 gives 65536.
    const int32_t width = int32_t(header.xMax) - header.xMin + 1;
    const int32_t height = int32_t(header.yMax) - header.yMin + 1;
    const bool mono = header.bitsPerPixel == 1;
    // A line may be longer than its pixels need, and the surplus is dropped while decoding, but a
    // shorter one would leave pixels unset. A monochrome width of 10 needs at least 2 bytes.
    if (header.bytesPerLine < (mono ? (width + 7) / 8 : width))
        return kProcessFailed;

    // Refused before anything is allocated: data too short for the image.
    const uint64_t decodedBytes = uint64_t(height) * header.planes * header.bytesPerLine;
    const uint64_t remaining = record.stream.GetRemaining();
    const bool encoded = header.encoding != 0;
    if (!LImageSizeWithinPixelCap(width, height))
        return kProcessFailed;
    // This is only a coarse test, since the remaining bytes may include a palette and encoded data
    // rarely reaches the bound. Line still checks for the end of the data.
    if (decodedBytes > (encoded ? remaining * kLongestRepeatPerByte : remaining))
        return LImageRefuse(LImageRefusal::kTruncated);

    LImageBuffer& buffer = record.buffer;
    buffer.Create(kPixelFormatB8G8R8, width, height);
    if (!buffer.IsValid())
        return LImageRefuse(LImageRefusal::kTooLarge);
    buffer.SetResolution(PixelsPerMetre(header.resolutionX), PixelsPerMetre(header.resolutionY));

    LImageRowProgress progress(job, height);
    if (!progress.Start())
        return kProcessStopped;

    Decoder decoder(record.stream, encoded);
    if (!decoder.IsUsable())
        return kProcessFailed;
    const bool indexed = !mono && header.planes == 1;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = buffer.GetScreenRow(y);
        for (uint32_t plane = 0; plane < header.planes; ++plane) {
            bool ok = false;
            if (mono) {
                // The most significant bit is the leftmost pixel, and a set bit is white. With
                // width 10, byte 1 covers pixels 8 to 15 and the loop breaks at 10; further
                // padding bytes break at once.
                ok = decoder.Line(header.bytesPerLine, [&](uint32_t i, uint8_t value) {
                    for (int32_t bit = 0; bit < 8; ++bit) {
                        const int32_t x = int32_t(i) * 8 + bit;
                        if (x >= width)
                            break;
                        std::memset(row + 3 * size_t(x), (value & (0x80 >> bit)) ? 255 : 0, 3);
                    }
                });
            } else {
                // Planes 0, 1, 2 are red, green, blue: bytes 2, 1, 0 of a pixel;
                // a palette index waits in the red byte.
                uint8_t* out = row + (indexed ? 2 : 2 - plane);
                // Bytes past the width are decoded and then ignored. Stopping early instead would
                // shift the start of the next plane.
                ok = decoder.Line(header.bytesPerLine, [&](uint32_t i, uint8_t value) {
                    if (int32_t(i) < width)
                        out[3 * size_t(i)] = value;
                });
            }
            if (!ok)
                return kProcessFailed;
        }
        // A run may cross from line to line, but one that goes on after the last plane of the last
        // row holds more than the image and makes the file invalid.
        if (y == height - 1 && decoder.HasPending())
            return kProcessFailed;
        if (!progress.Row())
            return kProcessStopped;
    }
    // The decoder has probably read past the image data, palette included, so the stream must be
    // put back before the marker is read.
    decoder.Finish();

    if (indexed) {
        uint8_t marker = 0;
        if (!record.stream.ReadByte(marker) || marker != kPaletteMarker)
            return kProcessFailed;
        uint8_t palette[kPaletteEntries * 3] = {};
        record.stream.Read(palette, sizeof palette); // a short palette leaves black entries
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* pixel = buffer.GetScreenRow(y);
            for (int32_t x = 0; x < width; ++x, pixel += 3) {
                // The index has to be fetched before pixel[2] is overwritten with red. Palette
                // entries are stored red, green, blue and the pixel is blue, green, red, hence the
                // reversed copy: index 2 takes bytes 8, 7 and 6.
                const uint8_t* entry = palette + 3 * size_t(pixel[2]);
                pixel[0] = entry[2];
                pixel[1] = entry[1];
                pixel[2] = entry[0];
            }
        }
    }

    // Set only on success, to 1, 8 or 24.
    record.bitsPerPixel = header.planes * header.bitsPerPixel;
    return kProcessDone;
}
