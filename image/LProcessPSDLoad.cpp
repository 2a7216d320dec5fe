/*
 * Decodes a PSD file's flattened image from a byte stream into an interleaved pixel buffer.
 * Process takes the sections strictly in file order, because each step leaves the stream at the
 * start of the next: header, colour mode data, two skipped sections, compression field, samples.
 * The samples lie channel after channel, so the buffer is crossed once per channel, and each
 * crossing works one more channel into the pixels. The claimed image size is checked against the
 * bytes left before the buffer is created.
 */
#include "LProcessPSDLoad.h"

#include "LImageCodec.h"
#include "LImageRowProgress.h"
#include "LInputStreamNumbers.h"
#include "LPackBitsDecoder.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

using Header = LCODEC_PSD_Header;

constexpr uint16_t kMostChannels = 24;
constexpr uint32_t kPaletteBytes = 3 * LPalette<LPFB8G8R8>::kEntries;
constexpr uint64_t kRowCountBytes = 2;        // one 16-bit count per row of every channel
constexpr uint64_t kMostSamplesPerPackedByte = 64; // a two-byte repeat gives 128

// How the file's channels become the buffer's pixels.
struct Layout {
    pixelformat_t code = kPixelFormatNone;
    int channels = 0; // channels decoded
    int pixelBytes = 0;
};

// The mode table: which mode, depth and channel count load, and as what.
bool ChooseLayout(const Header& h, Layout& layout)
{
    // Depth 1 gets through HeaderLoad but matches no mode here, so once this function has
    // succeeded depth / 8 is 1 or 2.
    const bool depthOk = h.depth == 8 || h.depth == 16;
    auto pick = [&layout](pixelformat_t code, int channels) {
        layout.code = code;
        layout.channels = channels;
        layout.pixelBytes = code == kPixelFormatB8G8R8A8 ? 4 : 3;
        return true;
    };
    switch (h.colourMode) {
    case Header::kModeGrayscale:
        if (!depthOk)
            return false;
        // Channels beyond the first extra one are not decoded: a grey file with 5 channels loads
        // channel 0 as grey and channel 1 as alpha. RGB and CMYK treat their extra channels the
        // same way.
        return h.channels == 1 ? pick(kPixelFormatB8G8R8, 1) : pick(kPixelFormatB8G8R8A8, 2);
    case Header::kModeIndexed:
        if (h.depth != 8 || h.channels != 1)
            return false;
        return pick(kPixelFormatB8G8R8, 1);
    case Header::kModeRGB:
        if (!depthOk || h.channels < 3)
            return false;
        return h.channels == 3 ? pick(kPixelFormatB8G8R8, 3) : pick(kPixelFormatB8G8R8A8, 4);
    case Header::kModeCMYK:
        if (!depthOk || h.channels < 4)
            return false;
        return h.channels == 4 ? pick(kPixelFormatB8G8R8, 4) : pick(kPixelFormatB8G8R8A8, 5);
    default:
        return false;
    }
}

// Reads a 4-byte section length and skips the section; a length that
// cannot be read skips nothing.
void SkipSection(LInputStreamBuffer& stream)
{
    uint32_t length = 0;
    if (LReadUInt32BE(stream, length))
        stream.Skip(length);
}

// Puts decoded sample v of `channel` into a pixel (bytes blue, green, red,
// alpha). The black of CMYK scales the colour bytes already in place.
void StoreSample(int32_t mode, int channel, uint8_t* pixel, uint8_t v, const LPalette<LPFB8G8R8>& palette)
{
    // The added 255 makes a black sample of 255 leave the colour byte as it was: b * 65535 + 255
    // is never below b * 65536, so the shift gives b back. With b = 200 and v = 128 the result is
    // 100.
    constexpr uint32_t kScaleBy255 = 257; // (b * v * 257 + 255) >> 16 is b * v / 255 rounded
    switch (mode) {
    case Header::kModeIndexed: {
        const auto& entry = palette.entries[v];
        pixel[0] = entry.blue;
        pixel[1] = entry.green;
        pixel[2] = entry.red;
        return;
    }
    case Header::kModeGrayscale:
        if (channel == 0)
            pixel[0] = pixel[1] = pixel[2] = v;
        else
            pixel[3] = v;
        return;
    case Header::kModeRGB: {
        // Indexed by file channel: red comes first in the file but goes to byte 2 of the pixel.
        static constexpr int kByteOfChannel[4] = {2, 1, 0, 3};
        pixel[kByteOfChannel[channel]] = v;
        return;
    }
    default: // CMYK, the colour samples as the file holds them
        if (channel < 3) {
            pixel[2 - channel] = v;
        } else if (channel == 3) {
            // Depends on channels 0 to 2 having been stored before channel 3 comes, which the
            // channel-outermost loop in Process ensures.
            for (int i = 0; i < 3; ++i)
                pixel[i] = uint8_t((uint32_t(pixel[i]) * v * kScaleBy255 + 255) >> 16);
        } else {
            pixel[3] = v;
        }
        return;
    }
}

} // namespace

// Fields are read in the order the file holds them. A failure leaves the header partly filled and
// the stream somewhere inside it, so the caller has to give up.
LProcessResult LProcessPSDLoad<LInputStreamBuffer>::HeaderLoad(Header& h)
{
    if (stream.Read(h.signature, 4) != 4 || std::memcmp(h.signature, Header::kSignature, 4) != 0)
        return kProcessFailed;
    if (!LReadUInt16BE(stream, h.version) || h.version != Header::kVersion)
        return kProcessFailed;
    if (stream.Read(h.reserved, Header::kReservedBytes) != Header::kReservedBytes)
        return kProcessFailed;
    for (uint8_t b : h.reserved) {
        if (b != 0)
            return kProcessFailed;
    }
    if (!LReadUInt16BE(stream, h.channels) || h.channels < 1 || h.channels > kMostChannels)
        return kProcessFailed;
    if (!LReadUInt32BE(stream, h.rows) || h.rows < 1 || h.rows > Header::kLargestSide)
        return kProcessFailed;
    if (!LReadUInt32BE(stream, h.columns) || h.columns < 1 || h.columns > Header::kLargestSide)
        return kProcessFailed;
    if (!LReadUInt16BE(stream, h.depth) || (h.depth != 1 && h.depth != 8 && h.depth != 16))
        return kProcessFailed;
    uint16_t mode = 0;
    if (!LReadUInt16BE(stream, mode))
        return kProcessFailed;
    h.colourMode = mode;
    return kProcessDone;
}

LProcessResult LProcessPSDLoad<LInputStreamBuffer>::ReadPalette(LPalette<LPFB8G8R8>& palette)
{
    uint32_t length = 0;
    // Checked before the read because the array below has room for exactly this many bytes.
    if (!LReadUInt32BE(stream, length) || length != kPaletteBytes)
        return kProcessFailed;
    uint8_t planes[kPaletteBytes];
    if (stream.Read(planes, kPaletteBytes) != kPaletteBytes)
        return kProcessFailed;
    // The three colours lie in separate runs of 256 bytes, so entry 5 takes its red from byte 5,
    // green from byte 261 and blue from byte 517.
    constexpr int n = LPalette<LPFB8G8R8>::kEntries;
    for (int i = 0; i < n; ++i) {
        palette.entries[i].red = planes[i];
        palette.entries[i].green = planes[n + i];
        palette.entries[i].blue = planes[2 * n + i];
    }
    return kProcessDone;
}

LProcessResult Process(LProcessInterface& job, LProcessPSDLoad<LInputStreamBuffer>& record)
{
    LImageSetDecodingStatus(job, "PSD");
    Header h;
    if (record.HeaderLoad(h) != kProcessDone)
        return kProcessFailed;

    // A reference, not a copy: HeaderLoad and ReadPalette advance the record's own stream, and
    // reading must carry on where they stopped.
    LInputStreamBuffer& stream = record.stream;
    // Allocated for every mode because StoreSample takes a palette reference, though it looks into
    // the entries for indexed images only.
    std::unique_ptr<LPalette<LPFB8G8R8>> palette(new (std::nothrow) LPalette<LPFB8G8R8>);
    if (!palette)
        return kProcessFailed;
    if (h.colourMode == Header::kModeIndexed) {
        if (record.ReadPalette(*palette) != kProcessDone)
            return kProcessFailed;
    } else {
        SkipSection(stream); // colour mode data
    }

    Layout layout;
    if (!ChooseLayout(h, layout))
        return kProcessFailed;

    SkipSection(stream); // image resources
    SkipSection(stream); // layer and mask information

    uint16_t compression = 0;
    if (!LReadUInt16BE(stream, compression))
        return kProcessFailed;
    const uint64_t sampleBytes = h.depth / 8;
    // Multiplied in 64 bits: five 16-bit channels of 30000 x 30000 samples make 9,000,000,000
    // bytes, more than 32 bits can count.
    const uint64_t dataBytes = uint64_t(layout.channels) * h.columns * h.rows * sampleBytes;
    LPackBitsDecoder decoder(stream);
    if (compression == Header::kCompressionPackBits) {
        // The table has counts for all channels of the file, not just the decoded ones: 6 channels
        // of 100 rows take 1200 bytes. The counts themselves are not needed, since the packets are
        // decoded one after another.
        stream.Skip(uint64_t(h.channels) * h.rows * kRowCountBytes);
        // Refused before allocating: more samples than the data could hold.
        if (dataBytes > stream.GetRemaining() * kMostSamplesPerPackedByte)
            return LImageRefuse(LImageRefusal::kTruncated);
    } else if (compression == Header::kCompressionRaw) {
        if (dataBytes > stream.GetRemaining())
            return LImageRefuse(LImageRefusal::kTruncated);
        // Raw data is presented as one long literal run, so the sample loop below serves both
        // compressions.
        decoder.StartLiteralRun(dataBytes);
    } else {
        return LImageRefuse(LImageRefusal::kUnsupported);
    }

    const int32_t width = int32_t(h.columns);
    const int32_t height = int32_t(h.rows);
    if (!LImageSizeWithinPixelCap(width, height))
        return kProcessFailed;
    LImageBuffer& buffer = record.buffer;
    buffer.Create(layout.code, width, height);
    if (!buffer.IsValid())
        return LImageRefuse(LImageRefusal::kTooLarge);

    // The total is one step per row per channel, matching the Row call at the end of each row
    // below.
    LImageRowProgress progress(job, layout.channels * height);
    if (!progress.Start())
        return kProcessStopped;
    for (int channel = 0; channel < layout.channels; ++channel) {
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* pixel = buffer.GetScreenRow(y);
            for (int32_t x = 0; x < width; ++x, pixel += layout.pixelBytes) {
                uint8_t v = 0;
                // A 16-bit sample has its high byte first, and that byte alone is kept: 0x80FF
                // becomes 0x80. The low byte must still be consumed, or the next sample would
                // start in the wrong place.
                uint8_t low = 0;
                // Image data that ends early is a damaged file, not a picture.
                if (!decoder.Next(v) || (sampleBytes == 2 && !decoder.Next(low)))
                    return LImageRefuse(LImageRefusal::kDamaged);
                StoreSample(h.colourMode, channel, pixel, v, *palette);
            }
            if (!progress.Row())
                return kProcessStopped;
        }
    }
    // Counts all channels of the file, including those not decoded: five channels of 8 bits report
    // 40. It is set only when the whole image has loaded.
    record.sourceBitsPerPixel = int32_t(h.depth) * h.channels;
    return kProcessDone;
}
