/*
 * Encodes an image as a TGA file in the smallest of three pixel forms. Process scans the pixels
 * with GetPalette, compares the sizes of the forms, then encodes into one memory block, trying
 * packets first and falling back to plain values. Header, colour map and pixels reach the stream
 * only after that, because the header's type byte depends on which encoding succeeded. Both
 * encoders turn a row into numeric keys with KeyOf and store them with PutValue, so palette, type
 * and alpha must all come from the same image.
 */
#include "LProcessTGASave.h"

#include "LImageCodec.h"
#include "LImageConstIterator.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>

namespace {

using Save = LProcessTGASave<LOutputStreamByteArray>;

constexpr int32_t kLargestSide = 65535; // width and height are 16-bit fields
constexpr int32_t kLongestPacket = 128;
constexpr int32_t kShortestRun = 3;     // two equal pixels alone stay raw
// A packet's first byte holds its pixel count minus one, 0 to 127, which leaves this bit free to
// mark a run.
constexpr uint8_t kPacketRunBit = 0x80;
constexpr uint8_t kDescriptorTopToBottom = LCODEC_TGA_Header::kTopToBottom;
constexpr uint8_t kDescriptorAlpha8 = 8;
constexpr double kRunLengthProgressStart = 0.0;
constexpr double kUncompressedProgressStart = 0.333;
constexpr double kWriteProgressStart = 0.666;
constexpr double kProgressSpan = 0.333;

// Must agree with the bytes PutValue writes for the same type and alpha, since the packet
// encoder's room check relies on it.
int BytesPerValue(Save::ImageType type, bool alpha)
{
    switch (type) {
    case Save::kImageTypeColourMapped: return 1;
    case Save::kImageTypeGrey: return alpha ? 2 : 1;
    default: return alpha ? 4 : 3;
    }
}

// The helpers around this one handle an unknown type as true colour, so both encoders call this
// first to reject it.
bool IsKnownType(Save::ImageType type)
{
    return type == Save::kImageTypeColourMapped || type == Save::kImageTypeTrueColour || type == Save::kImageTypeGrey;
}

// A pixel's value as one number; equal numbers are equal stored values.
uint32_t KeyOf(Save::ImageType type, LPixelColour c, const std::vector<uint32_t>& palette)
{
    switch (type) {
    case Save::kImageTypeColourMapped:
        // The palette is sorted and must hold every colour of the image, so the lower bound is the
        // colour's exact index. With at most 256 entries it fits the single byte PutValue stores.
        return uint32_t(std::lower_bound(palette.begin(), palette.end(), c.ToARGB()) - palette.begin());
    // Red stands for all three channels, which holds only when GetPalette reported grey. Alpha
    // sits in bits 8 to 15, where PutValue looks for it.
    case Save::kImageTypeGrey: return uint32_t(c.red) | uint32_t(c.alpha) << 8;
    default: return c.ToARGB();
    }
}

// Stores a value's bytes: blue, green, red (alpha); grey (alpha); index.
uint8_t* PutValue(uint8_t* out, Save::ImageType type, bool alpha, uint32_t key)
{
    switch (type) {
    case Save::kImageTypeColourMapped: *out++ = uint8_t(key); break;
    case Save::kImageTypeGrey:
        *out++ = uint8_t(key);
        if (alpha)
            *out++ = uint8_t(key >> 8);
        break;
    // Low byte first turns 0xAARRGGBB into file order: 0xFF102030 becomes 30 20 10, then FF when
    // alpha is kept.
    default:
        *out++ = uint8_t(key);
        *out++ = uint8_t(key >> 8);
        *out++ = uint8_t(key >> 16);
        if (alpha)
            *out++ = uint8_t(key >> 24);
        break;
    }
    return out;
}

// The keys of one row.
void ReadRowKeys(LImageConstIterator& it, int32_t width, Save::ImageType type, const std::vector<uint32_t>& palette,
                 std::vector<uint32_t>& keys)
{
    // The iterator belongs to the caller and moves on by one row, so calls must follow row order,
    // and keys must already have width elements.
    for (int32_t x = 0; x < width; ++x, ++it)
        keys[size_t(x)] = KeyOf(type, it.Read(), palette);
}

} // namespace

// One pass answers all three questions. After a result of -1 the palette still holds the first 256
// colours met, so callers must go by the result and not by the palette's size.
int32_t Save::GetPalette(const LImageBuffer& image, std::vector<uint32_t>& palette, bool& alpha, bool& grey)
{
    alpha = false;
    grey = true;
    palette.clear();
    bool possible = true;
    // These two formats count as opaque. For others the scan cannot rule alpha out before the last
    // pixel.
    const bool formatHasAlpha = image.GetCode() != kPixelFormatB8G8R8 && image.GetCode() != kPixelFormatB5G6R5;
    uint32_t last = 0;
    bool haveLast = false;
    for (LImageConstIterator it(image, kScanRowsTopDown); it.IsOnPixel(); ++it) {
        const LPixelColour c = it.Read();
        if (c.blue != c.green || c.green != c.red)
            grey = false;
        if (c.alpha != 255)
            alpha = true;
        if (possible) {
            const uint32_t colour = c.ToARGB();
            // A colour equal to the previous pixel's has been dealt with already, so the search is
            // skipped.
            if (!haveLast || colour != last) {
                // Kept sorted as it grows, so each look-up is a binary search.
                const auto at = std::lower_bound(palette.begin(), palette.end(), colour);
                if (at == palette.end() || *at != colour) {
                    // The 257th distinct colour ends the collecting, as a one-byte index could not
                    // name it.
                    if (int32_t(palette.size()) < kLargestPalette)
                        palette.insert(at, colour);
                    else
                        possible = false;
                }
                last = colour;
                haveLast = true;
            }
        }
        // Stops early once no later pixel can change an answer: too many colours, a coloured pixel
        // seen, and alpha either found or ruled out by the format.
        if (!possible && !grey && (alpha || !formatHasAlpha))
            break;
    }
    if (!possible)
        return -1;
    return int32_t(palette.size());
}

LProcessResult Save::GetImageDataUncompressed(LProcessInterface& job, const LImageBuffer& image, ImageType type,
                                              const std::vector<uint32_t>& palette, bool alpha, uint8_t* data,
                                              uint64_t& length)
{
    if (!IsKnownType(type))
        return kProcessFailed;
    const int32_t width = image.GetWidth();
    const int32_t height = image.GetHeight();
    std::vector<uint32_t> keys(static_cast<size_t>(width));
    LImageConstIterator it(image, kScanRowsTopDown);
    uint8_t* out = data;
    for (int32_t y = 0; y < height; ++y) {
        ReadRowKeys(it, width, type, palette, keys);
        for (uint32_t key : keys)
            out = PutValue(out, type, alpha, key);
        job.SetProgress(double(y + 1) / double(height));
        if (job.IsToStop())
            return kProcessStopped;
    }
    // Length is set only here, so a stopped or refused run leaves the caller's value as it was.
    length = uint64_t(out - data);
    return kProcessDone;
}

// Splits each row into raw packets of 1 to 128 values and run packets that store one value for 2
// to 127 pixels. For the keys A A A A B the first packet is 0x82 A, covering three pixels, and the
// second is 0x01 A B.
LProcessResult Save::GetImageDataRunLengthEncoded(LProcessInterface& job, const LImageBuffer& image, ImageType type,
                                                  const std::vector<uint32_t>& palette, bool alpha, uint8_t* data,
                                                  uint64_t limit, uint64_t& length)
{
    if (!IsKnownType(type))
        return kProcessFailed;
    const int32_t width = image.GetWidth();
    const int32_t height = image.GetHeight();
    const uint64_t valueBytes = uint64_t(BytesPerValue(type, alpha));
    std::vector<uint32_t> keys(static_cast<size_t>(width));
    LImageConstIterator it(image, kScanRowsTopDown);
    uint64_t produced = 0;
    for (int32_t y = 0; y < height; ++y) {
        ReadRowKeys(it, width, type, palette, keys);
        for (int32_t p = 0; p < width;) {
            // Look ahead at most one packet's pixels for a run of three or more.
            const int32_t m = std::min(width - p, kLongestPacket);
            const uint32_t* ahead = keys.data() + p;
            int32_t runAt = -1;
            int32_t runLength = 0;
            // An equal pair does not end the search; only three or more equal pixels do.
            for (int32_t i = 0; i + 1 < m; ++i) {
                if (ahead[i] != ahead[i + 1])
                    continue;
                int32_t n = 2;
                while (i + n < m && ahead[i + n] == ahead[i])
                    ++n;
                if (n >= kShortestRun) {
                    runAt = i;
                    runLength = n;
                    break;
                }
            }

            // A run at the start leaves its last pixel to the next packet.
            const bool run = runAt == 0;
            // A run further along ends the raw packet just before it, so the next pass finds that
            // run at its start. With no run the whole window goes out raw. The count is at least 1
            // in each case, so the loop always advances.
            const int32_t count = run ? runLength - 1 : runAt > 0 ? runAt : m;
            const uint64_t values = run ? 1 : uint64_t(count);
            // Tested before writing, with one byte for the packet head, so nothing lands past
            // limit, which Process sets to the size of its block. Reaching limit exactly fails
            // too.
            if (produced + 1 + values * valueBytes >= limit)
                return kProcessFailed;
            uint8_t* out = data + produced;
            *out++ = uint8_t(run ? kPacketRunBit + (count - 1) : count - 1);
            for (uint64_t v = 0; v < values; ++v)
                out = PutValue(out, type, alpha, ahead[v]);
            produced = uint64_t(out - data);
            p += count;
        }
        job.SetProgress(double(y) / double(height));
        if (job.IsToStop())
            return kProcessStopped;
    }
    length = produced;
    return kProcessDone;
}

LProcessResult Save::HeaderSave(const LCODEC_TGA_Header& h)
{
    // The chain runs left to right and stops at the first failed write, so its order is the file
    // layout of the 18 header bytes.
    const bool ok = stream.WriteUInt8(h.idLength) && stream.WriteUInt8(h.colourMapType) &&
                    stream.WriteUInt8(h.imageType) && stream.WriteUInt16LE(h.colourMapFirstEntry) &&
                    stream.WriteUInt16LE(h.colourMapLength) && stream.WriteUInt8(h.colourMapEntrySize) &&
                    stream.WriteUInt16LE(h.xOrigin) && stream.WriteUInt16LE(h.yOrigin) &&
                    stream.WriteUInt16LE(h.width) && stream.WriteUInt16LE(h.height) &&
                    stream.WriteUInt8(h.pixelDepth) && stream.WriteUInt8(h.imageDescriptor);
    return ok ? kProcessDone : kProcessFailed;
}

LProcessResult Save::WritePalette(const std::vector<uint32_t>& palette, int32_t count, bool alpha)
{
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t c = palette[size_t(i)];
        uint8_t bytes[4];
        // Entries are laid out like true-colour pixels, so alpha must match the one behind the
        // header's colourMapEntrySize.
        uint8_t* end = PutValue(bytes, kImageTypeTrueColour, alpha, c);
        if (!stream.WriteBytes(bytes, uint32_t(end - bytes)))
            return kProcessFailed;
    }
    return kProcessDone;
}

LProcessResult Process(LProcessInterface& job, LProcessTGASave<LOutputStreamByteArray>& record)
{
    LImageSetEncodingStatus(job, "TGA");
    const LImageBuffer& source = record.source;
    const int32_t width = source.GetWidth();
    const int32_t height = source.GetHeight();
    // Larger images do not fit the header's 16-bit fields.
    if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide)
        return kProcessFailed;

    std::vector<uint32_t> palette;
    bool alpha = false;
    bool grey = false;
    const int32_t colours = Save::GetPalette(source, palette, alpha, grey);

    const uint64_t n = uint64_t(width) * uint64_t(height);
    const uint64_t b = alpha ? 4 : 3;
    Save::ImageType type = Save::kImageTypeTrueColour;
    uint64_t size = n * b;
    // The map's own bytes count too. 100 pixels with alpha and 10 colours take 400 bytes as true
    // colour but 100 + 10 * 4 = 140 mapped. A tie goes to mapped.
    if (colours >= 0 && n + uint64_t(colours) * b <= size) {
        type = Save::kImageTypeColourMapped;
        size = n + uint64_t(colours) * b;
    }
    const uint64_t greySize = alpha ? n * 2 : n;
    // With those numbers grey would need 200 bytes, so mapped stays. An opaque grey image always
    // switches here, as n is below both other sizes.
    if (grey && greySize < size) {
        type = Save::kImageTypeGrey;
        size = greySize;
    }

    // The final Write takes a 32-bit length, so larger data is refused before the allocation.
    if (size > std::numeric_limits<uint32_t>::max())
        return kProcessFailed;
    std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[size]);
    if (!data)
        return kProcessFailed;

    uint64_t length = 0;
    bool runLength = true;
    {
        LProcessInterfaceSubProcess sub(job, kRunLengthProgressStart, kProgressSpan);
        const LProcessResult result =
            Save::GetImageDataRunLengthEncoded(sub, source, type, palette, alpha, data.get(), size, length);
        // A stop ends the job, while a failure only means the packets did not stay below size; the
        // plain encoder then overwrites the block from its start.
        if (result == kProcessStopped)
            return kProcessStopped;
        runLength = result == kProcessDone;
    }
    if (!runLength) {
        LProcessInterfaceSubProcess sub(job, kUncompressedProgressStart, kProgressSpan);
        const LProcessResult result =
            Save::GetImageDataUncompressed(sub, source, type, palette, alpha, data.get(), length);
        if (result != kProcessDone)
            return result;
    }

    LCODEC_TGA_Header h;
    const bool mapped = type == Save::kImageTypeColourMapped;
    h.colourMapType = mapped ? 1 : 0;
    h.imageType = uint8_t(type + (runLength ? LCODEC_TGA_Header::kTypeRunLengthBit : 0));
    h.colourMapLength = uint16_t(mapped ? colours : 0);
    h.colourMapEntrySize = uint8_t(mapped ? (alpha ? 32 : 24) : 0);
    h.width = uint16_t(width);
    h.height = uint16_t(height);
    // In the mapped form alpha widens the map entries and not the pixels, which stay 8-bit
    // indices.
    h.pixelDepth = uint8_t(mapped ? 8 : type == Save::kImageTypeGrey ? (alpha ? 16 : 8) : (alpha ? 32 : 24));
    // Both encoders read rows top down, so without this flag readers would show the picture upside
    // down.
    h.imageDescriptor = uint8_t(kDescriptorTopToBottom | (alpha ? kDescriptorAlpha8 : 0));
    if (record.HeaderSave(h) != kProcessDone)
        return kProcessFailed;
    if (mapped && record.WritePalette(palette, colours, alpha) != kProcessDone)
        return kProcessFailed;

    LProcessInterfaceSubProcess sub(job, kWriteProgressStart, kProgressSpan);
    // The cast loses nothing: either encoder produces at most size bytes, which was checked
    // against the 32-bit limit.
    return record.stream.Write(sub, data.get(), uint32_t(length));
}
