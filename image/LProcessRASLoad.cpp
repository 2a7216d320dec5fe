/*
 * Reads a Sun raster file into an image buffer. Process loads the header, checks it, reads the
 * colour map that follows and compares the claimed size with the data left, all before the buffer
 * is created. Each row is then read raw or run-length decoded into a scratch row and converted to
 * the buffer's blue, green, red order. The record carries the stream position and any unfinished
 * run from one row to the next, so rows must be read in order.
 */
#include "LProcessRASLoad.h"

#include "LImageCodec.h"
#include "LImageRowProgress.h"
#include "LInputStreamNumbers.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace {

constexpr uint8_t kEscape = 0x80;
// 256 / 3 is 85.3, rounded up so that the size test in Process does not refuse a file made of
// longest runs.
constexpr uint64_t kLongestRunPerByte = 86; // three bytes give at most 256
constexpr uint32_t kLargestType = LCODEC_RAS_Header::kTypeRGB;
constexpr int32_t kLoadedDepth = 24;

bool IsSupportedDepth(uint32_t depth)
{
    return depth == 1 || depth == 8 || depth == 24 || depth == 32;
}

// The colour map's three planes: red, then green, then blue.
struct ColourMap {
    const uint8_t* red = nullptr;
    const uint8_t* green = nullptr;
    const uint8_t* blue = nullptr;
    uint32_t entries = 0;

    bool Put(uint8_t* out, uint32_t index) const
    {
        // The index comes straight from pixel data, so it is checked against the map before the
        // planes are read.
        if (index >= entries)
            return false;
        out[0] = blue[index];
        out[1] = green[index];
        out[2] = red[index];
        return true;
    }
};

// Converts one file row into the buffer row; false for an index past the map.
bool ConvertRow(const LCODEC_RAS_Header& h, const ColourMap& map, const uint8_t* in, uint8_t* out, uint32_t width)
{
    // Only kTypeRGB stores red first; the other accepted types store blue first, which is already
    // the buffer's order.
    const bool redFirst = h.type == LCODEC_RAS_Header::kTypeRGB;
    const bool mapped = h.mapType == LCODEC_RAS_Header::kMapEqualRGB;
    switch (h.depth) {
    case 32:
        // Each pixel is a pad or alpha byte, then the colour.
        for (uint32_t x = 0; x < width; ++x, in += 4, out += 4) {
            out[0] = redFirst ? in[3] : in[1];
            out[1] = in[2];
            out[2] = redFirst ? in[1] : in[3];
            out[3] = in[0];
        }
        return true;
    case 24:
        if (!redFirst) {
            // Copies the pixels without the row's pad byte, which an odd width leaves at the end
            // of the input.
            std::memcpy(out, in, size_t(width) * 3);
            return true;
        }
        for (uint32_t x = 0; x < width; ++x, in += 3, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
        return true;
    case 8:
        for (uint32_t x = 0; x < width; ++x, out += 3) {
            if (mapped) {
                if (!map.Put(out, in[x]))
                    return false;
            } else {
                std::memset(out, in[x], 3);
            }
        }
        return true;
    default: // 1
        for (uint32_t x = 0; x < width; ++x, out += 3) {
            // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
            const uint32_t bit = (in[x / 8] >> (7 - x % 8)) & 1;
            if (mapped) {
                if (!map.Put(out, bit))
                    return false;
            } else {
                std::memset(out, bit ? 0 : 255, 3); // a set bit is black
            }
        }
        return true;
    }
}

// A 32-bit image whose alpha bytes are all 0 carried pad bytes, not alpha.
void MakeOpaqueIfAllTransparent(LImageBuffer& buffer)
{
    const int32_t width = buffer.GetWidth();
    // The first pass changes nothing and returns at the first alpha byte that is not 0, so an
    // image with real alpha keeps it.
    for (int32_t y = 0; y < buffer.GetHeight(); ++y) {
        const uint8_t* row = buffer.GetScreenRow(y);
        for (int32_t x = 0; x < width; ++x) {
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

LProcessResult LProcessRASLoad<LInputStreamBuffer>::HeaderLoad(LCODEC_RAS_Header& h)
{
    // The && chain reads the eight big-endian fields in file order and stops at the first short
    // read. On success the stream stands at the colour map.
    const bool ok = LReadUInt32BE(stream, h.magic) && LReadUInt32BE(stream, h.width) &&
                    LReadUInt32BE(stream, h.height) && LReadUInt32BE(stream, h.depth) &&
                    LReadUInt32BE(stream, h.length) && LReadUInt32BE(stream, h.type) &&
                    LReadUInt32BE(stream, h.mapType) && LReadUInt32BE(stream, h.mapLength);
    return ok ? kProcessDone : kProcessFailed;
}

bool LProcessRASLoad<LInputStreamBuffer>::ReadLineRLEData(uint8_t* row, uint32_t rowBytes)
{
    // A carried run may cover the whole row; the loop is then skipped and the rest stays for the
    // next row.
    uint32_t filled = std::min(runRemaining, rowBytes);
    std::memset(row, runValue, filled);
    runRemaining -= filled;
    while (filled < rowBytes) {
        uint8_t b = 0;
        if (!stream.ReadByte(b))
            return false;
        if (b != kEscape) {
            row[filled++] = b;
            continue;
        }
        uint8_t n = 0;
        if (!stream.ReadByte(n))
            return false;
        // An escape followed by 0 stands for one literal 0x80 byte, which could not be written
        // plainly.
        if (n == 0) {
            row[filled++] = kEscape;
            continue;
        }
        uint8_t v = 0;
        if (!stream.ReadByte(v))
            return false;
        // The count byte holds one less than the copies. With rowBytes 4, the bytes 80 05 07 mean
        // six copies of 07: four fill the row and two are carried over.
        const uint32_t copies = uint32_t(n) + 1;
        const uint32_t fit = std::min(copies, rowBytes - filled);
        std::memset(row + filled, v, fit);
        filled += fit;
        // Overwriting the old count loses nothing: the loop is entered only once the carried run
        // is spent, and a run that leaves a remainder also fills the row.
        runRemaining = copies - fit;
        runValue = v;
    }
    return true;
}

LProcessResult Process(LProcessInterface& job, LProcessRASLoad<LInputStreamBuffer>& record)
{
    LImageSetDecodingStatus(job, "RAS");
    LCODEC_RAS_Header h;
    const LProcessResult headerResult = record.HeaderLoad(h);
    if (headerResult != kProcessDone)
        return headerResult;
    // A run left from an earlier use of the record would otherwise be written into the first row.
    record.runRemaining = 0;
    record.runValue = 0;

    if (h.magic != LCODEC_RAS_Header::kMagic)
        return kProcessFailed;
    // ConvertRow relies on this test, as its default case treats any other depth as 1.
    if (h.type > kLargestType || !IsSupportedDepth(h.depth))
        return LImageRefuse(LImageRefusal::kUnsupported);
    const bool mapped = h.mapType == LCODEC_RAS_Header::kMapEqualRGB;
    if ((h.depth == 1 || h.depth == 8) && h.mapType != LCODEC_RAS_Header::kMapNone && !mapped)
        return kProcessFailed;
    if ((h.depth == 24 || h.depth == 32) && h.mapType != LCODEC_RAS_Header::kMapNone)
        return kProcessFailed;
    // Three equal planes, each at least one entry long.
    if (mapped && (h.mapLength == 0 || h.mapLength % 3 != 0))
        return kProcessFailed;

    LInputStreamBuffer& stream = record.stream;
    // The map bytes are read even when the map type is none, because the pixels start after them.
    // The length is checked against the data left before it sizes an allocation.
    if (h.mapLength > stream.GetRemaining())
        return LImageRefuse(LImageRefusal::kTruncated);
    std::unique_ptr<uint8_t[]> mapBytes(new (std::nothrow) uint8_t[h.mapLength]);
    if (!mapBytes || stream.Read(mapBytes.get(), h.mapLength) != h.mapLength)
        return kProcessFailed;
    ColourMap map;
    if (mapped) {
        // A map of 768 bytes gives 256 entries, with green at offset 256 and blue at 512.
        map.entries = h.mapLength / 3;
        map.red = mapBytes.get();
        map.green = map.red + map.entries;
        map.blue = map.green + map.entries;
    }

    // Refused before anything is allocated: sizes past the cap, or rows the
    // data cannot hold.
    const uint64_t rowBytes64 = (uint64_t(h.width) * h.depth + 15) / 16 * 2;
    // Rows are padded to 16 bits: 3 pixels of 24 bits are 72 bits, and (72 + 15) / 16 * 2 gives 10
    // bytes, 9 of colour and 1 of padding.
    const uint64_t dataBytes = rowBytes64 * h.height;
    const bool encoded = h.type == LCODEC_RAS_Header::kTypeByteEncoded;
    // The range tests must precede the casts, or a width above the int32_t maximum would turn
    // negative.
    if (h.width > uint32_t(std::numeric_limits<int32_t>::max()) || h.height > uint32_t(std::numeric_limits<int32_t>::max()) ||
        !LImageSizeWithinPixelCap(int32_t(h.width), int32_t(h.height)))
        return LImageRefuse(LImageRefusal::kTooLarge);
    // Raw data must be there in full; encoded data gets the most generous expansion, so this
    // catches only files that cannot possibly fill the image.
    if (dataBytes > (encoded ? stream.GetRemaining() * kLongestRunPerByte : stream.GetRemaining()))
        return LImageRefuse(LImageRefusal::kTruncated);

    const int32_t width = int32_t(h.width);
    const int32_t height = int32_t(h.height);
    LImageBuffer& buffer = record.buffer;
    buffer.Create(h.depth == 32 ? kPixelFormatB8G8R8A8 : kPixelFormatB8G8R8, width, height);
    if (!buffer.IsValid())
        return LImageRefuse(LImageRefusal::kTooLarge);

    LImageRowProgress progress(job, height);
    if (!progress.Start())
        return kProcessStopped;
    const uint32_t rowBytes = uint32_t(rowBytes64);
    std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[rowBytes]);
    if (!row)
        return kProcessFailed;
    for (int32_t y = 0; y < height; ++y) {
        // Both ways deliver the padding with the row, which keeps the next row aligned.
        if (encoded ? !record.ReadLineRLEData(row.get(), rowBytes) : stream.Read(row.get(), rowBytes) != rowBytes)
            return kProcessFailed;
        if (!ConvertRow(h, map, row.get(), buffer.GetScreenRow(y), h.width))
            return kProcessFailed;
        if (!progress.Row())
            return kProcessStopped;
    }
    // Has to wait for the last row, since one non-zero alpha byte anywhere decides for the whole
    // image.
    if (h.depth == 32)
        MakeOpaqueIfAllTransparent(buffer);
    // Set only on success, and to 24 whatever depth the file had.
    record.depth = kLoadedDepth;
    return kProcessDone;
}
