/*
 * Writes an image as an 8-bit RGB PSD file, appending to a byte stream from front to back. Process
 * first splits the pixels into one plane per channel, then writes the header, the empty sections,
 * a layer if the format has alpha, and the composite. Lengths come before the data they describe,
 * so the layer's planes are compressed before its section is begun. A compressed size of 0 means
 * "store raw" throughout, and one shared abandon flag switches every channel to raw once any of
 * them fails to fit its budget.
 */
#include "LProcessPSDSave.h"

#include "LImageCodec.h"

#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace {

using Header = LCODEC_PSD_Header;
using Save = LProcessPSDSave<LOutputStreamByteArray>;

// Rows narrower than this are stored raw; CompressChannel reports size 0 for them.
constexpr int kNarrowestCompressedRow = 5;
constexpr int kLongestPacket = 128;
constexpr int kLiteralBreakRun = 3; // three equal bytes end a literal run
constexpr uint16_t kDepth8 = 8;
constexpr int kColourPlanes = 3;
constexpr int kAlphaPlanes = 4;
// The sum of what AppendLayerSection writes after the first length: 4 (layer info length) + 2
// (count) + 16 (rectangle) + 2 (channel count) + 4 x 6 (channel entries) + 4 + 4 (signature and
// blend mode) + 4 (opacity and three zero bytes) + 4 (extra data length) + 12 (extra data) = 76.
// Change it together with that function.
constexpr uint32_t kLayerSectionFixedBytes = 76; // layer info length, count and record
constexpr int16_t kTransparencyChannelId = -1;
constexpr uint32_t kExtraDataBytes = 12;         // mask, blending ranges and name fields
constexpr uint8_t kOpacityOpaque = 255;
constexpr uint64_t kLargestFileBytes = std::numeric_limits<uint32_t>::max(); // the stream's positions are 32-bit
// Allowance for everything but the pixel data; the header, section lengths, layer record and
// compression fields come to well under this.
constexpr uint64_t kFileOverheadBytes = 1024;

// Progress spans of the parts of a save.
constexpr double kOpaqueCompressEnd = 0.5;
// Four channels of 0.15 end at 0.6, where compressing the composite starts.
constexpr double kLayerChannelSpan = 0.15;
constexpr double kCompositeCompressStart = 0.6;
constexpr double kCompositeWriteStart = 0.75;

// Repeating the top bits at the bottom stretches the range to the full byte: 31 gives 255 and 16
// gives 132, where a plain shift would end at 248.
uint8_t Widen5(uint32_t v) { return uint8_t(v << 3 | v >> 2); }
uint8_t Widen6(uint32_t v) { return uint8_t(v << 2 | v >> 4); }

// Decides how many planes Process allocates, so it must name exactly the formats for which
// FillPlanes writes alpha.
bool HasAlpha(pixelformat_t code)
{
    return code == kPixelFormatB8G8R8A8 || code == kPixelFormatB5G5R5A1;
}

// Splits the source into red, green, blue (and alpha) planes of N bytes each;
// false for a pixel format the writer does not take.
bool FillPlanes(const LImageBuffer& image, uint8_t* planes, uint64_t n)
{
    const pixelformat_t code = image.GetCode();
    const int32_t width = image.GetWidth();
    uint8_t* red = planes;
    uint8_t* green = planes + n;
    uint8_t* blue = planes + 2 * n;
    // Without alpha this points just past the three allocated planes; the formats without alpha
    // never write through it.
    uint8_t* alpha = planes + 3 * n;
    for (int32_t y = 0; y < image.GetHeight(); ++y) {
        const uint8_t* p = image.GetScreenRow(y);
        for (int32_t x = 0; x < width; ++x) {
            switch (code) {
            case kPixelFormatB8G8R8A8:
                *blue++ = p[0], *green++ = p[1], *red++ = p[2], *alpha++ = p[3];
                p += 4;
                break;
            case kPixelFormatB8G8R8:
                *blue++ = p[0], *green++ = p[1], *red++ = p[2];
                p += 3;
                break;
            case kPixelFormatB5G6R5: {
                // The 16-bit pixel is assembled from its low byte first, whatever the machine's
                // byte order.
                const uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8;
                *red++ = Widen5(v >> 11 & 0x1F), *green++ = Widen6(v >> 5 & 0x3F), *blue++ = Widen5(v & 0x1F);
                p += 2;
                break;
            }
            case kPixelFormatB5G5R5A1: {
                const uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8;
                *red++ = Widen5(v >> 10 & 0x1F), *green++ = Widen5(v >> 5 & 0x1F), *blue++ = Widen5(v & 0x1F);
                *alpha++ = (v & 0x8000) ? 255 : 0;
                p += 2;
                break;
            }
            default:
                return false;
            }
        }
    }
    return true;
}

// The length of a run of bytes equal to row[x], at most 128 and within the row.
int RunLength(const uint8_t* row, int x, int width)
{
    int n = 1;
    while (x + n < width && n < kLongestPacket && row[x + n] == row[x])
        ++n;
    return n;
}

// The length of a literal run from x: it stops before three equal bytes
// that lie wholly within the row, at the row's end, or at 128 bytes.
int LiteralLength(const uint8_t* row, int x, int width)
{
    // Called where no run of two starts, so the byte at x is always taken. A pair inside the
    // literal does not end it: for A B B C C C the result is 3, and the three Cs are left for a
    // repeat packet.
    int k = 1;
    while (x + k < width && k < kLongestPacket) {
        const int j = x + k;
        if (j + kLiteralBreakRun - 1 < width && row[j] == row[j + 1] && row[j] == row[j + 2])
            break;
        ++k;
    }
    return k;
}

// Stored length of a layer channel: the compression field and its data.
uint32_t StoredLength(int64_t compressedSize, uint64_t n)
{
    // The 2 is the compression field in front of each channel: a plane packed into 500 bytes gives
    // 502, a raw one of 10000 gives 10002.
    return uint32_t(2 + (compressedSize != 0 ? uint64_t(compressedSize) : n));
}

// Writes the section up to the channel data. AppendLayerChannels must follow at once with the same
// sizes, since the lengths written here already count its bytes.
bool AppendLayerSection(LOutputStreamByteArray& stream, const LImageBuffer& image, const int64_t (&sizes)[kAlphaPlanes],
                        uint64_t n)
{
    uint32_t lengths[kAlphaPlanes];
    uint32_t sectionLength = kLayerSectionFixedBytes;
    for (int c = 0; c < kAlphaPlanes; ++c) {
        lengths[c] = StoredLength(sizes[c], n);
        sectionLength += lengths[c];
    }
    // In the order of the planes from FillPlanes; the transparency id is written as 0xFFFF.
    static constexpr int16_t kChannelIds[kAlphaPlanes] = {0, 1, 2, kTransparencyChannelId};
    // The second length leaves out its own four bytes, hence the 4 less. The rectangle is top,
    // left, bottom, right, so the layer covers the whole image.
    bool ok = stream.WriteUInt32BE(sectionLength) && stream.WriteUInt32BE(sectionLength - 4) &&
              stream.WriteUInt16BE(1) && stream.WriteUInt32BE(0) && stream.WriteUInt32BE(0) &&
              stream.WriteUInt32BE(uint32_t(image.GetHeight())) && stream.WriteUInt32BE(uint32_t(image.GetWidth())) &&
              stream.WriteUInt16BE(kAlphaPlanes);
    for (int c = 0; ok && c < kAlphaPlanes; ++c)
        ok = stream.WriteUInt16BE(uint16_t(kChannelIds[c])) && stream.WriteUInt32BE(lengths[c]);
    return ok && stream.WriteBytes("8BIM", 4) && stream.WriteBytes("norm", 4) && stream.WriteUInt8(kOpacityOpaque) &&
           stream.WriteUInt8(0) && stream.WriteUInt8(0) && stream.WriteUInt8(0) &&
           stream.WriteUInt32BE(kExtraDataBytes) && stream.WriteUInt32BE(0) && stream.WriteUInt32BE(0) &&
           stream.WriteUInt32BE(0); // an empty name padded to four bytes
}

// The layer channels' data: compression, then the compressed or raw plane.
bool AppendLayerChannels(LOutputStreamByteArray& stream, const uint8_t* planes, const uint8_t* compressed,
                         const int64_t (&sizes)[kAlphaPlanes], uint64_t n)
{
    for (int c = 0; c < kAlphaPlanes; ++c) {
        const bool packed = sizes[c] != 0;
        // Each channel was compressed into its own slot of n bytes, so both buffers share the same
        // offsets.
        const uint8_t* data = packed ? compressed + c * n : planes + c * n;
        const uint64_t length = packed ? uint64_t(sizes[c]) : n;
        if (!stream.WriteUInt16BE(packed ? Header::kCompressionPackBits : Header::kCompressionRaw) ||
            !stream.WriteBytes(data, uint32_t(length)))
            return false;
    }
    return true;
}

// Appends the composite: its compression and its compressed or raw planes.
LProcessResult AppendComposite(LProcessInterface& job, LOutputStreamByteArray& stream, const uint8_t* planes,
                               const uint8_t* compressed, int64_t compressedSize, uint64_t rawBytes)
{
    // If the compression buffer could not be allocated the size is 0, so the null pointer is never
    // chosen.
    const bool packed = compressedSize != 0;
    if (!stream.WriteUInt16BE(packed ? Header::kCompressionPackBits : Header::kCompressionRaw))
        return kProcessFailed;
    LProcessInterfaceSubProcess part(job, kCompositeWriteStart, 1.0 - kCompositeWriteStart);
    return stream.Write(part, packed ? compressed : planes, uint32_t(packed ? uint64_t(compressedSize) : rawBytes));
}

} // namespace

LProcessResult Save::HeaderSave(const Header& h)
{
    // The reserved bytes come from here because Process leaves h.reserved unset.
    static constexpr uint8_t kZeros[Header::kReservedBytes] = {};
    const bool ok = stream.WriteBytes(h.signature, 4) && stream.WriteUInt16BE(h.version) &&
                    stream.WriteBytes(kZeros, sizeof kZeros) && stream.WriteUInt16BE(h.channels) &&
                    stream.WriteUInt32BE(h.rows) && stream.WriteUInt32BE(h.columns) && stream.WriteUInt16BE(h.depth) &&
                    stream.WriteUInt16BE(uint16_t(h.colourMode));
    return ok ? kProcessDone : kProcessFailed;
}

// Each row is packed on its own, so no packet crosses a row end. Example for one row of 10 bytes,
// seven As then B C D: the budget is 8, the repeat packet (0xFA, A) leaves 6, and the literal
// packet (2, B, C, D) leaves 2. The row count is 6 and the size 8, with the table.
LProcessResult Save::CompressChannel(LProcessInterface& job, const unsigned char* source, int width, int height,
                                     unsigned char* destination, int64_t& size, bool& abandon)
{
    if (abandon)
        return kProcessDone;
    if (width < kNarrowestCompressedRow) {
        size = 0;
        return kProcessDone;
    }
    std::vector<uint16_t> rowCounts(size_t(height), 0);
    uint8_t* out = destination + 2 * size_t(height);
    // Two bytes per row are held back for the count table, so table and data together never exceed
    // width x height. That is what keeps the output inside a destination as large as the source.
    int64_t budget = int64_t(width - 2) * height;
    for (int row = 0; row < height; ++row) {
        const uint8_t* in = source + size_t(row) * size_t(width);
        uint32_t count = 0;
        for (int x = 0; x < width;) {
            const int run = RunLength(in, x, width);
            if (run >= 2) {
                // The budget is tested before anything is written, here and for literals, so it
                // never goes negative and no byte lands past the limit.
                if (budget < 3) {
                    abandon = true;
                    return kProcessDone;
                }
                *out++ = uint8_t(1 - run);
                *out++ = in[x];
                budget -= 2;
                count += 2;
                x += run;
                continue;
            }
            const int k = LiteralLength(in, x, width);
            if (budget <= k) {
                abandon = true;
                return kProcessDone;
            }
            *out++ = uint8_t(k - 1);
            std::memcpy(out, in + x, size_t(k));
            out += k;
            budget -= k + 1;
            count += uint32_t(k) + 1;
            x += k;
        }
        rowCounts[size_t(row)] = uint16_t(count); // at most width + width / 128 + 1, under 30300
        job.SetProgress(double(row) / double(height));
        if (job.IsToStop())
            return kProcessStopped;
    }
    const int64_t dataBytes = out - (destination + 2 * size_t(height));
    // The table stands in front of the rows but can be filled only now, when their packed lengths
    // are known.
    for (int row = 0; row < height; ++row) {
        destination[2 * row] = uint8_t(rowCounts[size_t(row)] >> 8);
        destination[2 * row + 1] = uint8_t(rowCounts[size_t(row)]);
    }
    size = 2 * int64_t(height) + dataBytes;
    return kProcessDone;
}

LProcessResult Process(LProcessInterface& job, Save& record)
{
    LImageSetEncodingStatus(job, "PSD");
    const LImageBuffer& image = record.source;
    const int32_t width = image.GetWidth();
    const int32_t height = image.GetHeight();
    // A version-1 file holds at most 30000 x 30000 pixels, and the whole file
    // must fit the stream's 32-bit positions.
    if (!image.IsValid() || width < 1 || height < 1 || uint32_t(width) > Header::kLargestSide ||
        uint32_t(height) > Header::kLargestSide)
        return kProcessFailed;
    const bool alpha = HasAlpha(image.GetCode());
    const int planeCount = alpha ? kAlphaPlanes : kColourPlanes;
    const uint64_t n = uint64_t(width) * uint64_t(height);
    const uint64_t rawBytes = n * uint64_t(planeCount);
    // With alpha the pixels are stored twice: in the layer and in the composite.
    const uint64_t copies = alpha ? 2 : 1;
    // Raw size is the upper bound, since compressed data never takes more. An opaque 30000 x 30000
    // image needs 2.7 billion bytes and passes; with alpha it would need 7.2 billion and is
    // refused.
    if (copies * rawBytes + kFileOverheadBytes > kLargestFileBytes)
        return kProcessFailed;

    std::unique_ptr<uint8_t[]> planes(new (std::nothrow) uint8_t[rawBytes]);
    // Done before the first write, so an unsupported pixel format leaves the stream untouched.
    if (!planes || !FillPlanes(image, planes.get(), n))
        return kProcessFailed;

    Header h;
    std::memcpy(h.signature, Header::kSignature, 4);
    h.version = Header::kVersion;
    h.channels = uint16_t(planeCount);
    h.rows = uint32_t(height);
    h.columns = uint32_t(width);
    h.depth = kDepth8;
    h.colourMode = Header::kModeRGB;
    LOutputStreamByteArray& stream = record.stream;
    // The two zero lengths are the empty colour mode data and image resources.
    if (record.HeaderSave(h) != kProcessDone || !stream.WriteUInt32BE(0) || !stream.WriteUInt32BE(0))
        return kProcessFailed;

    // Failure here is not an error: the sizes stay 0 and everything is stored raw.
    std::unique_ptr<uint8_t[]> compressed(new (std::nothrow) uint8_t[rawBytes]);
    bool abandon = false;
    if (!alpha) {
        // An empty layer and mask section.
        if (!stream.WriteUInt32BE(0))
            return kProcessFailed;
        int64_t size = 0;
        if (compressed) {
            LProcessInterfaceSubProcess part(job, 0.0, kOpaqueCompressEnd);
            // The planes lie one after another, so they are packed as a single image three times
            // as high. This yields the composite's form: the row counts of all channels first,
            // then all the rows.
            const LProcessResult r =
                Save::CompressChannel(part, planes.get(), width, kColourPlanes * height, compressed.get(), size, abandon);
            if (r != kProcessDone)
                return r;
        }
        if (abandon)
            size = 0;
        return AppendComposite(job, stream, planes.get(), compressed.get(), size, rawBytes);
    }

    int64_t sizes[kAlphaPlanes] = {};
    if (compressed) {
        for (int c = 0; c < kAlphaPlanes; ++c) {
            LProcessInterfaceSubProcess part(job, c * kLayerChannelSpan, kLayerChannelSpan);
            const LProcessResult r = Save::CompressChannel(part, planes.get() + c * n, width, height,
                                                           compressed.get() + c * n, sizes[c], abandon);
            if (r != kProcessDone)
                return r;
        }
    }
    // Channels packed before the one that gave up already have sizes, so these are cleared too.
    // After {400, 380} and a failure in the third, all four are stored raw.
    if (abandon) {
        for (int64_t& s : sizes)
            s = 0;
    }
    if (!AppendLayerSection(stream, image, sizes, n) ||
        !AppendLayerChannels(stream, planes.get(), compressed.get(), sizes, n))
        return kProcessFailed;

    int64_t compositeSize = 0;
    if (compressed && !abandon) {
        LProcessInterfaceSubProcess part(job, kCompositeCompressStart, kCompositeWriteStart - kCompositeCompressStart);
        // Reuses the buffer that held the layer channels, so it must come after
        // AppendLayerChannels has written them. Every plane has already fitted its own budget, and
        // what one leaves over only adds to the next, so the budget suffices here as well.
        const LProcessResult r = Save::CompressChannel(part, planes.get(), width, kAlphaPlanes * height,
                                                       compressed.get(), compositeSize, abandon);
        if (r != kProcessDone)
            return r;
    }
    if (abandon)
        compositeSize = 0;
    return AppendComposite(job, stream, planes.get(), compressed.get(), compositeSize, rawBytes);
}
