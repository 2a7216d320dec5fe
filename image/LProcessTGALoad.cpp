/*
 * Reads a TGA file, raw or run-length packed, into a B8G8R8 or B8G8R8A8 buffer. Process loads the
 * header, lets PickVariant choose how stored values are read and which buffer format they need,
 * then passes the id field and the colour map to reach the pixels. Rows whose bytes already match
 * the buffer are read straight into it; the others go value by value through DecodeValue. Row
 * order and pixel direction come from the descriptor bits, and packet state outlives a row because
 * packets may cross row ends.
 */
#include "LProcessTGALoad.h"

#include "LImageCodec.h"
#include "LImageRowProgress.h"

#include <algorithm>
#include <memory>
#include <new>

namespace {

constexpr uint8_t kPacketRunBit = 0x80;
constexpr uint8_t kPacketCountMask = 0x7F;
// The mask's largest count, 127, plus one; it bounds how many pixels a byte of packed data can
// stand for.
constexpr uint64_t kLongestPacket = 128;
constexpr uint8_t kAlphaBitsNone = 0;
constexpr uint8_t kAlphaBits8 = 8;

using Kind = LProcessTGALoad<LInputStreamBuffer>::PixelKind;

// Sizes each read and the scratch line, so it must agree with the bytes DecodeValue looks at. The
// largest, 4, also sets the array in ReadPixel.
uint32_t BytesOfKind(Kind kind)
{
    switch (kind) {
    case Kind::kPixelIndex:
    case Kind::kPixelGrey8: return 1;
    case Kind::kPixelGreyAlpha:
    case Kind::kPixelColour16: return 2;
    case Kind::kPixelColour24: return 3;
    case Kind::kPixelColour32: return 4;
    }
    return 1;
}

uint8_t Widen5(uint32_t c)
{
    // Scales 0..31 to the full 0..255: 31 gives 248 + 7 = 255, 16 gives 128 + 4 = 132, and 0 stays
    // 0.
    return uint8_t(c * 8 + c / 4);
}

// The colour of one stored value; false for an index past the map.
bool DecodeValue(Kind kind, const uint8_t* b, const LPixelColour* map, uint32_t entries, LPixelColour& c)
{
    switch (kind) {
    case Kind::kPixelIndex:
        // Only this kind touches the map, so callers decoding plain colours may pass a null map
        // with 0 entries.
        if (b[0] >= entries)
            return false;
        c = map[b[0]];
        return true;
    case Kind::kPixelGrey8: c = LPixelColour{b[0], b[0], b[0], 255}; return true;
    case Kind::kPixelGreyAlpha: c = LPixelColour{b[0], b[0], b[0], b[1]}; return true;
    case Kind::kPixelColour16: {
        // The value is stored low byte first, with blue in the lowest five bits and red in the
        // highest of the three fields. The top bit is ignored: 0x7C00 and 0xFC00 both give full
        // red.
        const uint32_t v = uint32_t(b[0]) | uint32_t(b[1]) << 8;
        c = LPixelColour{Widen5(v & 0x1F), Widen5((v >> 5) & 0x1F), Widen5((v >> 10) & 0x1F), 255};
        return true;
    }
    case Kind::kPixelColour24: c = LPixelColour{b[0], b[1], b[2], 255}; return true;
    case Kind::kPixelColour32: c = LPixelColour{b[0], b[1], b[2], b[3]}; return true;
    }
    return false;
}

// Pairs the layout of a stored value with the buffer format it is decoded into; the two can differ
// in size.
struct Variant {
    Kind kind = Kind::kPixelColour24;
    pixelformat_t code = kPixelFormatB8G8R8;
};

// The variants the reader decodes; false for every other.
bool PickVariant(const LCODEC_TGA_Header& h, Variant& v)
{
    // Masking off the run-length bit lets packed and raw files share the cases below.
    const uint8_t form = h.imageType & LCODEC_TGA_Header::kTypeFormMask;
    const uint8_t alphaBits = h.imageDescriptor & LCODEC_TGA_Header::kAlphaBitsMask;
    // A type with bits outside the form and run-length fields is turned down rather than read as a
    // known form.
    if (h.imageType & ~(LCODEC_TGA_Header::kTypeFormMask | LCODEC_TGA_Header::kTypeRunLengthBit))
        return false;
    switch (form) {
    case LCODEC_TGA_Header::kTypeTrueColour:
        // 15-bit pixels take two bytes as well, so both depths share one kind.
        if (h.pixelDepth == 15 || h.pixelDepth == 16) {
            v = {Kind::kPixelColour16, kPixelFormatB8G8R8};
            return true;
        }
        if (h.pixelDepth == 24) {
            v = {Kind::kPixelColour24, kPixelFormatB8G8R8};
            return true;
        }
        // Without alpha bits the fourth byte is still read but dropped, as the buffer is then
        // B8G8R8. Any alpha count other than 0 or 8 is refused.
        if (h.pixelDepth == 32 && (alphaBits == kAlphaBitsNone || alphaBits == kAlphaBits8)) {
            v = {Kind::kPixelColour32, alphaBits == kAlphaBits8 ? kPixelFormatB8G8R8A8 : kPixelFormatB8G8R8};
            return true;
        }
        return false;
    case LCODEC_TGA_Header::kTypeGrey:
        if (h.pixelDepth == 8) {
            v = {Kind::kPixelGrey8, kPixelFormatB8G8R8};
            return true;
        }
        if (h.pixelDepth == 16) {
            v = {Kind::kPixelGreyAlpha, kPixelFormatB8G8R8A8};
            return true;
        }
        return false;
    case LCODEC_TGA_Header::kTypeColourMapped: {
        const uint8_t e = h.colourMapEntrySize;
        if (h.pixelDepth != 8 || h.colourMapType != 1 || h.colourMapLength == 0)
            return false;
        if (e != 15 && e != 16 && e != 24 && e != 32)
            return false;
        // The buffer format follows the map's entries, not the one-byte indices: only 32-bit
        // entries bring alpha.
        v = {Kind::kPixelIndex, e == 32 ? kPixelFormatB8G8R8A8 : kPixelFormatB8G8R8};
        return true;
    }
    default: return false;
    }
}

Kind KindOfEntrySize(uint8_t bits)
{
    // PickVariant has already limited the entry size to 15, 16, 24 or 32, so the last case means
    // 15 or 16.
    return bits == 32 ? Kind::kPixelColour32 : bits == 24 ? Kind::kPixelColour24 : Kind::kPixelColour16;
}

} // namespace

LProcessResult LProcessTGALoad<LInputStreamBuffer>::HeaderLoad(LCODEC_TGA_Header& h)
{
    uint8_t b[LCODEC_TGA_Header::kBytes];
    if (stream.Read(b, sizeof b) != sizeof b)
        return kProcessFailed;
    // Builds each number from two bytes, low byte first, independent of the machine's byte order:
    // 0x80 0x02 gives 640.
    auto le16 = [&](int offset) { return uint16_t(b[offset] | b[offset + 1] << 8); };
    h.idLength = b[0];
    h.colourMapType = b[1];
    h.imageType = b[2];
    h.colourMapFirstEntry = le16(3);
    h.colourMapLength = le16(5);
    h.colourMapEntrySize = b[7];
    h.xOrigin = le16(8);
    h.yOrigin = le16(10);
    h.width = le16(12);
    h.height = le16(14);
    h.pixelDepth = b[16];
    h.imageDescriptor = b[17];
    // Rejecting zero sizes here means the later row and column arithmetic can count on at least
    // one pixel.
    if (h.imageType >= LCODEC_TGA_Header::kFirstRefusedType || h.width == 0 || h.height == 0)
        return kProcessFailed;
    return kProcessDone;
}

LProcessResult LProcessTGALoad<LInputStreamBuffer>::ReadPixel(PixelKind kind, const LPixelColour* colourMap,
                                                               uint32_t entries, LPixelColour& colour)
{
    uint8_t bytes[4];
    const uint32_t n = BytesOfKind(kind);
    if (stream.Read(bytes, n) != n)
        return kProcessFailed;
    return DecodeValue(kind, bytes, colourMap, entries, colour) ? kProcessDone : kProcessFailed;
}

LProcessResult Process(LProcessInterface& job, LProcessTGALoad<LInputStreamBuffer>& record)
{
    LImageSetDecodingStatus(job, "TGA");
    LCODEC_TGA_Header h;
    if (record.HeaderLoad(h) != kProcessDone)
        return kProcessFailed;
    Variant variant;
    // A header that contradicts itself about its map is a failure; a consistent one of a kind not
    // decoded here is a refusal.
    if (h.colourMapType > 1 || (h.colourMapType == 0 && h.colourMapLength != 0))
        return kProcessFailed;
    if (!PickVariant(h, variant))
        return LImageRefuse(LImageRefusal::kUnsupported);

    LInputStreamBuffer& stream = record.stream;
    stream.Skip(h.idLength);

    // The colour map: entries from the first-entry field on become indices
    // 0, 1, 2...; a map that does not serve the pixels is passed over whole.
    LPixelColour map[LProcessTGALoad<LInputStreamBuffer>::kColourMapEntries] = {};
    uint32_t entries = 0;
    if (h.colourMapType == 1) {
        // Rounds up to whole bytes: 15 bits give 22 / 8 = 2.
        const uint64_t entryBytes = (uint64_t(h.colourMapEntrySize) + 7) / 8;
        if (variant.kind == Kind::kPixelIndex) {
            // Keeps the unsigned subtraction below from wrapping round.
            if (h.colourMapFirstEntry > h.colourMapLength)
                return kProcessFailed;
            const Kind entryKind = KindOfEntrySize(h.colourMapEntrySize);
            const uint32_t used = uint32_t(h.colourMapLength) - h.colourMapFirstEntry;
            const uint64_t skipped = uint64_t(h.colourMapFirstEntry) + (used > 256 ? used - 256 : 0);
            // One-byte indices cannot name more than 256 entries. With 300 in use, 256 are kept
            // and the remaining 44 are stepped over after the loop, so that the stream ends up at
            // the pixels.
            entries = used > 256 ? 256 : used;
            if (stream.GetRemaining() < entryBytes * h.colourMapFirstEntry)
                return kProcessFailed;
            stream.Skip(entryBytes * h.colourMapFirstEntry);
            for (uint32_t i = 0; i < entries; ++i) {
                // Map entries are plain colours themselves, hence the null map.
                if (record.ReadPixel(entryKind, nullptr, 0, map[i]) != kProcessDone)
                    return kProcessFailed;
            }
            const uint64_t beyond = (skipped - h.colourMapFirstEntry) * entryBytes;
            if (stream.GetRemaining() < beyond)
                return kProcessFailed;
            stream.Skip(beyond);
        } else {
            stream.Skip(entryBytes * h.colourMapLength);
        }
    }

    const int32_t width = h.width;
    const int32_t height = h.height;
    const bool runLength = h.imageType & LCODEC_TGA_Header::kTypeRunLengthBit;
    const uint32_t valueBytes = BytesOfKind(variant.kind);
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    const uint64_t remaining = stream.GetRemaining();
    // Done before the buffer is created. Raw pixels must be there in full, while packed data is
    // held to its best case: 640 x 480 is 307200 pixels and needs at least 2400 bytes.
    if (runLength ? pixels > remaining * kLongestPacket : pixels * valueBytes > remaining)
        return LImageRefuse(LImageRefusal::kTruncated);

    LImageBuffer& buffer = record.buffer;
    buffer.Create(variant.code, width, height);
    if (!buffer.IsValid())
        return LImageRefuse(LImageRefusal::kTooLarge);

    const bool topToBottom = h.imageDescriptor & LCODEC_TGA_Header::kTopToBottom;
    const bool rightToLeft = h.imageDescriptor & LCODEC_TGA_Header::kRightToLeft;
    const int32_t outBytes = variant.code == kPixelFormatB8G8R8A8 ? 4 : 3;
    // True when the file's row is byte for byte the buffer's row. 32-bit pixels without alpha are
    // left out because their fourth byte must be dropped, and right-to-left rows because they must
    // be mirrored.
    const bool copyRows = !runLength && !rightToLeft &&
                          ((variant.kind == Kind::kPixelColour24) ||
                           (variant.kind == Kind::kPixelColour32 && outBytes == 4));

    LImageRowProgress progress(job, height);
    if (!progress.Start())
        return kProcessStopped;

    // One row is enough, since putValues is not asked for more than the pixels left in a row.
    std::unique_ptr<uint8_t[]> line(new (std::nothrow) uint8_t[size_t(width) * valueBytes]);
    if (!line)
        return kProcessFailed;
    // Declared outside the row loop so that a packet can continue: with width 3, a run of 5 fills
    // the first row and the first two pixels of the next.
    uint32_t packetLeft = 0;
    bool packetIsRun = false;
    LPixelColour runColour;

    for (int32_t fileRow = 0; fileRow < height; ++fileRow) {
        // Files are bottom-up unless the flag is set: with height 4, file row 0 goes to screen row
        // 3.
        uint8_t* row = buffer.GetScreenRow(topToBottom ? fileRow : height - 1 - fileRow);
        if (copyRows) {
            if (stream.Read(row, uint64_t(width) * valueBytes) != uint64_t(width) * valueBytes)
                return kProcessFailed;
        } else {
            int32_t column = 0; // pixels of the row placed so far
            auto put = [&](LPixelColour c) {
                // With width 4 and right-to-left order, the first pixel lands in column 3 and the
                // last in column 0.
                uint8_t* out = row + size_t(rightToLeft ? width - 1 - column : column) * size_t(outBytes);
                out[0] = c.blue;
                out[1] = c.green;
                out[2] = c.red;
                if (outBytes == 4)
                    out[3] = c.alpha;
                ++column;
            };
            // Decodes n stored values into the row.
            auto putValues = [&](int32_t n) {
                const uint64_t bytes = uint64_t(n) * valueBytes;
                if (stream.Read(line.get(), bytes) != bytes)
                    return false;
                const uint8_t* in = line.get();
                for (int32_t i = 0; i < n; ++i, in += valueBytes) {
                    LPixelColour c;
                    // An index past the map fails the whole load, though earlier pixels are
                    // already in the buffer.
                    if (!DecodeValue(variant.kind, in, map, entries, c))
                        return false;
                    put(c);
                }
                return true;
            };
            if (!runLength) {
                if (!putValues(width))
                    return kProcessFailed;
            } else {
                // Packets run on across the end of a row.
                for (int32_t x = 0; x < width;) {
                    if (packetLeft == 0) {
                        uint8_t packet = 0;
                        if (!stream.ReadByte(packet))
                            return kProcessFailed;
                        // At least 1, so each pass of the loop moves x forward.
                        packetLeft = (packet & kPacketCountMask) + 1u;
                        packetIsRun = packet & kPacketRunBit;
                        // A run stores its value once; runColour keeps it for the following rows
                        // too.
                        if (packetIsRun && record.ReadPixel(variant.kind, map, entries, runColour) != kProcessDone)
                            return kProcessFailed;
                    }
                    // Cut at the row's end so that put stays within the row; what is left of the
                    // packet waits in packetLeft.
                    const int32_t n = int32_t(std::min<uint32_t>(packetLeft, uint32_t(width - x)));
                    if (packetIsRun) {
                        for (int32_t i = 0; i < n; ++i)
                            put(runColour);
                    } else if (!putValues(n)) {
                        return kProcessFailed;
                    }
                    packetLeft -= uint32_t(n);
                    x += n;
                }
            }
        }
        if (!progress.Row())
            return kProcessStopped;
    }

    // Reports the file's depth, not the buffer's, and only after the last row has succeeded.
    record.pixelDepth = h.pixelDepth;
    return kProcessDone;
}
