/*
 * Decodes a DIB, header and pixels, into a 24- or 32-bit buffer. Process has HeaderLoad read the
 * header, checks the fields, takes masks and palette in file order, and makes the buffer only once
 * the size and the remaining data pass. One of three decoders then fills it: DecodeRunLength for
 * RLE, DecodeRows for plain 24- and 32-bit pixels, DecodePixels for the rest. They share a
 * Decoder, which turns file rows into buffer rows. The stream is read straight through, so the
 * order of the reads must follow the file's layout.
 */
#include "LProcessDIBLoad.h"

#include "LCODEC_DIB_MaskCode.h"
#include "LImageCodec.h"
#include "LImageRowProgress.h"
#include "LInputStreamNumbers.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace {

constexpr uint32_t kLargestCompression = LCODEC_DIB_Header::kCompressionBitFields;
constexpr uint32_t kLargestPaletteEntries = 256;
constexpr uint32_t kCorePaletteEntryBytes = 3; // blue, green, red
constexpr uint32_t kPaletteEntryBytes = 4;     // blue, green, red, reserved
constexpr uint32_t kRowAlignmentBytes = 4;
constexpr uint32_t kLargest16BitMask = 0xFFFF;

// Without bit fields, 16-bit pixels are 5-5-5 with the top bit unused.
constexpr uint32_t kRed555 = 0x7C00;
constexpr uint32_t kGreen555 = 0x03E0;
constexpr uint32_t kBlue555 = 0x001F;

// RLE escapes (a count byte of 0 followed by one of these).
constexpr uint8_t kEscapeEndOfLine = 0;
constexpr uint8_t kEscapeEndOfBitmap = 1;
constexpr uint8_t kEscapeDelta = 2;
// The most pixels one RLE command of two bytes can give.
constexpr uint64_t kLargestRLERun = 255;

bool IsSupportedDepth(uint32_t bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// A pixel bit may belong to one component at most. Absent components have mask 0, which overlaps
// nothing, so they pass.
bool MasksOverlap(const LCODEC_DIB_Header& h)
{
    const uint32_t masks[4] = {h.redMask, h.greenMask, h.blueMask, h.alphaMask};
    for (int i = 0; i < 4; ++i) {
        for (int j = i + 1; j < 4; ++j) {
            if (masks[i] & masks[j])
                return true;
        }
    }
    return false;
}

// Rounds up to whole bytes, in 64 bits so that a large width cannot overflow: 33 pixels of 1 bit
// take (33 + 7) / 8 = 5 bytes.
uint64_t FileRowBytes(uint32_t bitsPerPixel, int32_t width)
{
    return (uint64_t(bitsPerPixel) * uint64_t(width) + 7) / 8;
}

// File rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 15 bytes and take 16.
uint64_t FileStride(uint32_t bitsPerPixel, int32_t width)
{
    return (FileRowBytes(bitsPerPixel, width) + kRowAlignmentBytes - 1) / kRowAlignmentBytes * kRowAlignmentBytes;
}

// Decoding state shared by the three pixel paths.
struct Decoder {
    LProcessInterface& job;
    LInputStreamBuffer& stream;
    LImageBuffer& buffer;
    const LCODEC_DIB_Header& header;
    const LPixelColour* palette;
    int32_t width;
    int32_t height;
    bool topDown;
    int32_t bytesPerPixel; // of the buffer: 3 or 4

    // The buffer row that file row `fileRow` goes to.
    uint8_t* Row(int32_t fileRow) const { return buffer.GetScreenRow(topDown ? fileRow : height - 1 - fileRow); }

    void Put(uint8_t* pixel, LPixelColour c) const
    {
        pixel[0] = c.blue;
        pixel[1] = c.green;
        pixel[2] = c.red;
        // In a 3-byte buffer a fourth byte would fall on the next pixel, or behind the row's
        // pixels at the last one.
        if (bytesPerPixel == 4)
            pixel[3] = c.alpha;
    }
};

// Follows the RLE commands with a cursor of row and column. The column never wraps by itself: a
// row ends with an end-of-line escape, and the picture is accepted only through the end-of-bitmap
// escape.
LProcessResult DecodeRunLength(Decoder& d)
{
    const bool rle4 = d.header.compression == LCODEC_DIB_Header::kCompressionRLE4;
    const uint32_t colours = d.header.coloursUsed;
    LImageRowProgress progress(d.job, d.height);
    int32_t row = 0;
    int32_t column = 0;
    // Some writers encode each row's padding as pixels (a row of width 97 as
    // 100 pixels): pixels up to the padded row width are dropped.
    const int64_t paddedWidth =
        int64_t(FileStride(d.header.bitsPerPixel, d.width) * 8 / std::max<uint32_t>(d.header.bitsPerPixel, 1));

    // Writes one palette entry at the cursor: a bad index, or a pixel past
    // the padded row's end or the image's last row, refuses the file.
    auto put = [&](uint32_t index) {
        // In RLE4 the padded width is counted in half bytes: 97 pixels take 49 bytes, padded to
        // 52, so up to 104 pixels are accepted.
        if (index >= colours || column >= paddedWidth || row >= d.height)
            return false;
        if (column < d.width)
            d.Put(d.Row(row) + size_t(column) * size_t(d.bytesPerPixel), d.palette[index]);
        ++column;
        return true;
    };

    // row may equal the height for one more command, as the end-of-bitmap escape can follow the
    // last row's end-of-line; put refuses pixels there.
    while (row <= d.height && column <= paddedWidth) {
        uint8_t count = 0, value = 0;
        if (!d.stream.ReadByte(count) || !d.stream.ReadByte(value))
            return kProcessFailed;
        if (count > 0) {
            for (uint32_t i = 0; i < count; ++i) {
                // RLE4 runs alternate the two halves of the byte, high half first: count 5 with
                // value 0x3A gives 3, 10, 3, 10, 3.
                const uint32_t index = rle4 ? ((i & 1) ? value & 0x0F : value >> 4) : value;
                if (!put(index))
                    return kProcessFailed;
            }
        } else if (value == kEscapeEndOfLine) {
            // A short row is refused, not filled up, so an accepted image has no pixel left unset.
            if (column < d.width)
                return kProcessFailed;
            ++row;
            column = 0;
        } else if (value == kEscapeEndOfBitmap) {
            const bool complete = (row == d.height && column == 0) || (row == d.height - 1 && column >= d.width);
            return complete ? kProcessDone : kProcessFailed;
        } else if (value == kEscapeDelta) {
            return LImageRefuse(LImageRefusal::kUnsupported);
        } else {
            // An absolute run of `value` pixels, its data padded to even bytes.
            uint32_t dataBytes = 0;
            uint8_t byte = 0;
            for (uint32_t i = 0; i < value; ++i) {
                if (!rle4 || (i & 1) == 0) {
                    if (!d.stream.ReadByte(byte))
                        return kProcessFailed;
                    ++dataBytes;
                }
                const uint32_t index = rle4 ? ((i & 1) ? byte & 0x0F : byte >> 4) : byte;
                if (!put(index))
                    return kProcessFailed;
            }
            // An RLE4 run of 5 pixels reads a byte at i = 0, 2 and 4; that makes 3, an odd count,
            // so one more byte is passed over.
            if (dataBytes & 1)
                d.stream.Skip(1);
        }
        if (!progress.Set(double(uint32_t(row)) / double(uint32_t(d.height))))
            return kProcessStopped;
    }
    return kProcessFailed; // no end-of-bitmap escape
}

// Uncompressed 24- and 32-bit rows have the buffer's own layout.
LProcessResult DecodeRows(Decoder& d)
{
    const uint64_t rowBytes = FileRowBytes(d.header.bitsPerPixel, d.width);
    const uint64_t padding = FileStride(d.header.bitsPerPixel, d.width) - rowBytes;
    LImageRowProgress progress(d.job, d.height);
    for (int32_t row = 0; row < d.height; ++row) {
        if (d.stream.Read(d.Row(row), rowBytes) != rowBytes)
            return kProcessFailed;
        d.stream.Skip(padding);
        if (!progress.Row())
            return kProcessStopped;
    }
    return kProcessDone;
}

// Takes indexed, 16-bit and masked 32-bit pixels. Their file layout can differ from the buffer's,
// so each row goes through a line of raw bytes first. 24-bit files never come here, which lets the
// last branch read four bytes per pixel.
LProcessResult DecodePixels(Decoder& d, const LCODEC_DIB_MaskCode (&masks)[4])
{
    const uint32_t bits = d.header.bitsPerPixel;
    const uint64_t rowBytes = FileRowBytes(bits, d.width);
    const uint64_t padding = FileStride(bits, d.width) - rowBytes;
    std::unique_ptr<uint8_t[]> line(new (std::nothrow) uint8_t[rowBytes]);
    if (!line)
        return kProcessFailed;
    const LCODEC_DIB_MaskCode& red = masks[0];
    const LCODEC_DIB_MaskCode& green = masks[1];
    const LCODEC_DIB_MaskCode& blue = masks[2];
    const LCODEC_DIB_MaskCode& alpha = masks[3];
    // Components without a mask keep these values for the whole image: 0 for a colour, opaque for
    // alpha.
    LPixelColour colour{0, 0, 0, 255};

    LImageRowProgress progress(d.job, d.height);
    for (int32_t row = 0; row < d.height; ++row) {
        if (d.stream.Read(line.get(), rowBytes) != rowBytes)
            return kProcessFailed;
        d.stream.Skip(padding);
        uint8_t* out = d.Row(row);
        const uint8_t* in = line.get();
        if (bits <= 8) {
            const uint32_t perByte = 8 / bits;
            const uint32_t valueMask = (1u << bits) - 1;
            for (int32_t x = 0; x < d.width; ++x, out += d.bytesPerPixel) {
                const uint32_t slot = uint32_t(x) % perByte;
                // The first pixel sits in the top bits. At 4 bits, x = 3 is slot 1 of byte 1,
                // shifted by 8 - 4 - 4 = 0; at 1 bit, x = 0 is shifted by 7.
                const uint32_t index = (in[uint32_t(x) / perByte] >> (8 - bits - bits * slot)) & valueMask;
                // Palette entries from coloursUsed up were not read from the file, so one such
                // index fails the whole image.
                if (index >= d.header.coloursUsed)
                    return kProcessFailed;
                d.Put(out, d.palette[index]);
            }
        } else {
            for (int32_t x = 0; x < d.width; ++x, out += d.bytesPerPixel) {
                uint32_t value = 0;
                if (bits == 16) {
                    value = uint32_t(in[0]) | uint32_t(in[1]) << 8;
                    in += 2;
                } else {
                    value = uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
                    in += 4;
                }
                if (red.Exists())
                    colour.red = red.Read(value);
                if (green.Exists())
                    colour.green = green.Read(value);
                if (blue.Exists())
                    colour.blue = blue.Read(value);
                if (alpha.Exists())
                    colour.alpha = alpha.Read(value);
                d.Put(out, colour);
            }
        }
        if (!progress.Row())
            return kProcessStopped;
    }
    return kProcessDone;
}

// Whether the data left can hold the pixels, so that a few bytes never
// make the reader allocate a large image.
bool DataCanHoldPixels(const LCODEC_DIB_Header& h, int32_t width, int32_t height, uint64_t remaining)
{
    if (h.compression == LCODEC_DIB_Header::kCompressionRLE8 || h.compression == LCODEC_DIB_Header::kCompressionRLE4) {
        // Every row takes at least one two-byte command per 255 pixels.
        const uint64_t commandsPerRow = (uint64_t(width) + kLargestRLERun - 1) / kLargestRLERun;
        // A lower bound that leaves out the escapes: a row of 600 pixels needs (600 + 254) / 255 =
        // 3 commands, or 6 bytes.
        return uint64_t(height) * commandsPerRow * 2 <= remaining;
    }
    // The last row counts without its padding, so data that ends at the last pixel is enough: 5 by
    // 2 pixels at 24 bits need 16 + 15 = 31 bytes. The height must be at least 1, or height - 1
    // would turn into a huge unsigned number.
    const uint64_t needed = uint64_t(height - 1) * FileStride(h.bitsPerPixel, width) + FileRowBytes(h.bitsPerPixel, width);
    return needed <= remaining;
}

// A 32-bit image whose alpha is 0 everywhere was written without alpha.
void MakeOpaqueIfAllTransparent(LImageBuffer& buffer)
{
    const int32_t width = buffer.GetWidth();
    for (int32_t y = 0; y < buffer.GetHeight(); ++y) {
        const uint8_t* row = buffer.GetScreenRow(y);
        for (int32_t x = 0; x < width; ++x) {
            // One non-zero alpha anywhere leaves the whole image as it is. The step of 4 needs a
            // B8G8R8A8 buffer.
            if (row[4 * size_t(x) + 3] != 0)
                return;
        }
    }
    for (int32_t y = 0; y < buffer.GetHeight(); ++y) {
        uint8_t* row = buffer.GetScreenRow(y);
        for (int32_t x = 0; x < width; ++x)
            row[4 * size_t(x) + 3] = 255;
    }
}

} // namespace

// Reads the core form or the longer info form, told apart by the size field, and moves the stream
// on by the header's stated size. The masks behind a plain 40-byte header are left for Process to
// read.
LProcessResult LProcessDIBLoad<LInputStreamBuffer>::HeaderLoad(LCODEC_DIB_Header& header)
{
    header = LCODEC_DIB_Header();
    if (!LReadUInt32LE(stream, header.headerSize))
        return kProcessFailed;

    if (header.headerSize == LCODEC_DIB_Header::kCoreBytes) {
        uint16_t width = 0, height = 0;
        if (!LReadUInt16LE(stream, width) || !LReadUInt16LE(stream, height) || !LReadUInt16LE(stream, header.planes) ||
            !LReadUInt16LE(stream, header.bitsPerPixel))
            return kProcessFailed;
        header.width = width;
        header.height = height;
        // The core form has no colour count, so its palette is always full: 16 entries at 4 bits,
        // and none above 8 bits.
        header.coloursUsed = header.bitsPerPixel <= 8 ? 1u << header.bitsPerPixel : 0;
        return kProcessDone;
    }

    // Sizes between the two forms hold neither; their fields would run into
    // the palette.
    if (header.headerSize < LCODEC_DIB_Header::kInfoBytes)
        return kProcessFailed;
    if (!LReadInt32LE(stream, header.width) ||
        !LReadInt32LE(stream, header.height) || !LReadUInt16LE(stream, header.planes) ||
        !LReadUInt16LE(stream, header.bitsPerPixel) || !LReadUInt32LE(stream, header.compression) ||
        !LReadUInt32LE(stream, header.imageSize) || !LReadInt32LE(stream, header.resolutionX) ||
        !LReadInt32LE(stream, header.resolutionY) || !LReadUInt32LE(stream, header.coloursUsed) ||
        !LReadUInt32LE(stream, header.importantColours))
        return kProcessFailed;
    // A count of 0 stands for a full palette, such as 256 entries at 8 bits; deeper pixels keep
    // the 0 and have none.
    if (header.coloursUsed == 0 && header.bitsPerPixel <= 8)
        header.coloursUsed = 1u << header.bitsPerPixel;

    uint32_t read = LCODEC_DIB_Header::kInfoBytes;
    if (header.headerSize >= LCODEC_DIB_Header::kRGBMaskBytes) {
        if (!LReadUInt32LE(stream, header.redMask) || !LReadUInt32LE(stream, header.greenMask) ||
            !LReadUInt32LE(stream, header.blueMask))
            return kProcessFailed;
        read = LCODEC_DIB_Header::kRGBMaskBytes;
    }
    if (header.headerSize >= LCODEC_DIB_Header::kMaskBytes) {
        if (!LReadUInt32LE(stream, header.alphaMask))
            return kProcessFailed;
        read = LCODEC_DIB_Header::kMaskBytes;
    }
    // read includes the size field itself. A 124-byte header has had 40 + 12 + 4 = 56 bytes read
    // by now, and the other 68 are passed over to reach the palette.
    stream.Skip(header.headerSize - read);
    return kProcessDone;
}

LProcessResult Process(LProcessInterface& job, LProcessDIBLoad<LInputStreamBuffer>& record)
{
    LImageSetDecodingStatus(job, "DIB");
    LCODEC_DIB_Header header;
    const LProcessResult headerResult = record.HeaderLoad(header);
    if (headerResult != kProcessDone)
        return headerResult;

    const uint32_t bits = header.bitsPerPixel;
    const uint32_t compression = header.compression;
    if (compression > kLargestCompression)
        return LImageRefuse(LImageRefusal::kUnsupported);
    // Keeps the palette loop below within 256 entries, whatever the depth.
    if (header.coloursUsed > kLargestPaletteEntries)
        return LImageRefuse(LImageRefusal::kDamaged);
    if (compression == LCODEC_DIB_Header::kCompressionRLE8 && bits != 8)
        return kProcessFailed;
    if (compression == LCODEC_DIB_Header::kCompressionRLE4 && bits != 4)
        return kProcessFailed;
    if (compression == LCODEC_DIB_Header::kCompressionBitFields && bits != 16 && bits != 32)
        return kProcessFailed;
    // Later code divides by the depth and shifts by it, so a depth of 0 or 3 must not get through.
    if (!IsSupportedDepth(bits))
        return LImageRefuse(LImageRefusal::kUnsupported);

    LCODEC_DIB_MaskCode masks[4];
    if (compression == LCODEC_DIB_Header::kCompressionBitFields) {
        // A 40-byte header keeps its red, green and blue masks right behind it.
        if (header.headerSize == LCODEC_DIB_Header::kInfoBytes &&
            (!LReadUInt32LE(record.stream, header.redMask) || !LReadUInt32LE(record.stream, header.greenMask) ||
             !LReadUInt32LE(record.stream, header.blueMask)))
            return kProcessFailed;
        if (MasksOverlap(header))
            return kProcessFailed;
        if (bits == 16 && (header.redMask > kLargest16BitMask || header.greenMask > kLargest16BitMask ||
                           header.blueMask > kLargest16BitMask || header.alphaMask > kLargest16BitMask))
            return kProcessFailed;
        masks[0] = header.redMask;
        masks[1] = header.greenMask;
        masks[2] = header.blueMask;
        masks[3] = header.alphaMask;
    } else if (bits == 16) {
        masks[0] = kRed555;
        masks[1] = kGreen555;
        masks[2] = kBlue555;
    }

    // The height is negated below, and the smallest 32-bit value has no positive counterpart.
    if (header.height == std::numeric_limits<int32_t>::min())
        return kProcessFailed;
    const bool topDown = header.height < 0;
    const int32_t height = topDown ? -header.height : header.height;
    if (topDown && (compression == LCODEC_DIB_Header::kCompressionRLE8 ||
                    compression == LCODEC_DIB_Header::kCompressionRLE4))
        return kProcessFailed;

    // The palette; 16-, 24- and 32-bit files may carry one that is not used.
    const uint32_t entryBytes =
        header.headerSize == LCODEC_DIB_Header::kCoreBytes ? kCorePaletteEntryBytes : kPaletteEntryBytes;
    for (uint32_t i = 0; i < header.coloursUsed; ++i) {
        uint8_t entry[kPaletteEntryBytes] = {0, 0, 0, 0};
        if (record.stream.Read(entry, entryBytes) != entryBytes)
            break;
        // The fourth byte ends up as alpha, but indexed images go to a 3-byte buffer, where Put
        // drops it.
        record.mPalette[i] = LPixelColour{entry[0], entry[1], entry[2], entry[3]};
    }

    // Masks and palette must end exactly where the pixels start: in a .bmp file at position 0, an
    // 8-bit image with 256 four-byte entries has them at 14 + 40 + 1024 = 1078. An offset of 0
    // skips the test.
    if (record.pixelDataOffset != 0 && record.stream.GetPosition() != record.pixelDataOffset)
        return kProcessFailed;

    const int32_t width = header.width;
    if (width <= 0 || height <= 0 || !LImageSizeWithinPixelCap(width, height))
        return kProcessFailed;
    if (!DataCanHoldPixels(header, width, height, record.stream.GetRemaining()))
        return LImageRefuse(LImageRefusal::kTruncated);

    LImageBuffer& buffer = record.buffer;
    const pixelformat_t code = bits == 32 ? kPixelFormatB8G8R8A8 : kPixelFormatB8G8R8;
    buffer.Create(code, width, height);
    if (!buffer.IsValid())
        return LImageRefuse(LImageRefusal::kTooLarge);

    Decoder decoder{job, record.stream, buffer, header, record.mPalette, width, height, topDown, bits == 32 ? 4 : 3};
    if (!LImageRowProgress(job, height).Start())
        return kProcessStopped;

    LProcessResult result = kProcessDone;
    if (compression == LCODEC_DIB_Header::kCompressionRLE8 || compression == LCODEC_DIB_Header::kCompressionRLE4)
        result = DecodeRunLength(decoder);
    else if (compression == LCODEC_DIB_Header::kCompressionNone && (bits == 24 || bits == 32))
        result = DecodeRows(decoder);
    else
        result = DecodePixels(decoder, masks);
    // After a failure or a stop the buffer stays made, with whatever was decoded so far;
    // resolution and bitsPerPixel are set on success only.
    if (result != kProcessDone)
        return result;

    buffer.SetResolution(header.resolutionX, header.resolutionY);
    if (bits == 32)
        MakeOpaqueIfAllTransparent(buffer);
    record.bitsPerPixel = int32_t(bits);
    return kProcessDone;
}
