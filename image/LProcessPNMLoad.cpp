/*
 * Reads the text and raw forms of PNM bitmaps, grey maps and pixel maps. Process parses the
 * header, checks that the size is acceptable and that the remaining data can hold the pixels,
 * creates the buffer and picks a reader by magic digit and sample width. The readers, apart from
 * the raw bitmap one, hand ReadPixelLoop a lambda that decodes a single pixel, while the loop
 * looks after the iterator, progress, stop requests and separators. They all consume the record's
 * one stream, so ReadHeader must leave it exactly on the first byte of pixel data.
 */
#include "LProcessPNMLoad.h"

#include "LImageCodec.h"
#include "LImageIterator.h"

#include <array>
#include <limits>

namespace {

constexpr int32_t kLargestMaxval = 65535;
constexpr int32_t kLargestOneByteMaxval = 255;
constexpr uint8_t kLastSeparatorByte = 0x20; // space and every control byte
constexpr uint8_t kCommentStart = '#';
constexpr uint8_t kLineFeed = 0x0A;
constexpr double kPBMRawProgressStep = 0.01;

enum class PNMKind { Bitmap, GreyMap, PixMap };

// The kind follows from the magic digit d as d mod 3.
PNMKind KindOfDigit(int digit)
{
    // The text and raw digits of a kind lie 3 apart: 2 and 5 both leave 2, and 3 and 6 both leave
    // 0.
    switch (digit % 3) {
    case 1: return PNMKind::Bitmap;
    case 2: return PNMKind::GreyMap;
    default: return PNMKind::PixMap;
    }
}

bool IsRawDigit(int digit)
{
    return digit >= 4;
}

bool IsDecimalDigit(uint8_t byte)
{
    return byte >= '0' && byte <= '9';
}

const LPixelColour kBlack = LPixelColour::FromRGB(0, 0, 0);
const LPixelColour kWhite = LPixelColour::FromRGB(255, 255, 255);

LPixelColour Grey(uint8_t level)
{
    return LPixelColour::FromRGB(level, level, level);
}

// Sample s of 0..maxval as an 8-bit level; samples above maxval are
// clamped, so maxval maps to 255 and nothing wraps.
uint8_t ScaleSample(uint32_t sample, int32_t maxval)
{
    // Clamping first keeps the result within 0 to 255. The division rounds down: sample 1 of
    // maxval 2 gives 127. The largest product, 65535 * 255, fits 32 bits. A maxval of 0 would
    // divide by zero, which is why ReadHeader refuses it.
    const uint32_t clamped = sample > uint32_t(maxval) ? uint32_t(maxval) : sample;
    return uint8_t(clamped * 255u / uint32_t(maxval));
}

// The scaled levels of every one-byte sample.
std::array<uint8_t, 256> MakeByteScale(int32_t maxval)
{
    // The table covers all 256 byte values even when maxval is smaller, so a sample can index it
    // without a range test. With maxval 100, entries 100 to 255 all hold 255.
    std::array<uint8_t, 256> table{};
    for (uint32_t s = 0; s < table.size(); ++s)
        table[s] = ScaleSample(s, maxval);
    return table;
}

// Progress of the readers that count pixels: about every hundredth of the
// rows, a step of progress, a stop test and a report.
class PixelProgress {
public:
    PixelProgress(LProcessInterface& job, int32_t width, int32_t height)
        : mJob(job)
    {
        // Rounded up so that a step is at least one row. A height of 250 gives steps of 3 rows and
        // 0.012 each; a height of 40 gives steps of 1 row and 0.025.
        const int64_t rowsPerStep = (int64_t(height) + 99) / 100;
        iPixelsPerStep = rowsPerStep * width;
        fStep = height > 0 ? double(rowsPerStep) / double(height) : 0.0;
    }

    // After each pixel; false when the job asks to stop.
    bool Pixel()
    {
        if (++iCount < iPixelsPerStep)
            return true;
        iCount = 0;
        fProgress += fStep;
        // A stop request ends the job before the new progress is reported.
        if (mJob.IsToStop())
            return false;
        mJob.SetProgress(fProgress);
        return true;
    }
    // The last rows may not fill a whole step: with 250 rows and steps of 3, the final row goes
    // uncounted and progress stands at 0.996. This brings it to 1.
    void Finish() { mJob.SetProgress(1.0); }

private:
    LProcessInterface& mJob;
    int64_t iPixelsPerStep = 0;
    int64_t iCount = 0;
    double fStep = 0.0;
    double fProgress = 0.0;
};

// Every reader starts by reporting 0 and honouring a stop request.
bool StartReading(LProcessInterface& job)
{
    job.SetProgress(0.0);
    return !job.IsToStop();
}

} // namespace

bool LProcessPNMLoad<LInputStreamBuffer>::SkipWhitespaceOrComment()
{
    uint8_t byte = 0;
    // Bytes are peeked at first so that the start of the next number or pixel stays in the stream.
    while (stream.PeekByte(byte)) {
        if (byte == kCommentStart) {
            do {
                if (!stream.ReadByte(byte))
                    return false; // the data ends inside the comment
            } while (byte != kLineFeed);
        } else if (byte <= kLastSeparatorByte) {
            stream.Skip(1);
        } else {
            return true;
        }
    }
    // Data that ends outside a comment is no error here. If something was still expected, the read
    // that follows will fail.
    return true;
}

bool LProcessPNMLoad<LInputStreamBuffer>::ReadHeaderNumber(int32_t limit, int32_t& value)
{
    uint8_t byte = 0;
    int64_t number = 0;
    int digits = 0;
    // The byte that ends the number stays in the stream, because for a raw file ReadHeader still
    // has to check it as the separator.
    while (stream.PeekByte(byte) && IsDecimalDigit(byte)) {
        stream.Skip(1);
        number = number * 10 + (byte - '0');
        // Tested after each digit, so number never gets beyond ten times the limit plus 9 and
        // cannot overflow 64 bits, however many digits follow. On this exit value is left
        // untouched.
        if (number > limit)
            return false;
        ++digits;
    }
    value = int32_t(number);
    return digits > 0;
}

bool LProcessPNMLoad<LInputStreamBuffer>::ReadSample(int32_t maxval, uint32_t& sample)
{
    uint8_t byte = 0;
    uint32_t number = 0;
    int digits = 0;
    // Unlike a header number, a sample that is too large is no error, and all its digits are
    // consumed so that none is taken for the next sample. With maxval 255, "9999" grows to 999,
    // stops growing there and ends as 255.
    while (stream.PeekByte(byte) && IsDecimalDigit(byte)) {
        stream.Skip(1);
        // Saturates: anything above maxval is clamped to it anyway.
        if (number <= uint32_t(maxval))
            number = number * 10 + (byte - '0');
        ++digits;
    }
    sample = number > uint32_t(maxval) ? uint32_t(maxval) : number;
    // Separates a real 0 from a missing number, since both leave sample at 0.
    return digits > 0;
}

bool LProcessPNMLoad<LInputStreamBuffer>::ReadHeader(Header& header)
{
    uint8_t byte = 0;
    if (!stream.ReadByte(byte) || byte != 'P')
        return false;
    if (!stream.ReadByte(byte) || byte < '1' || byte > '6')
        return false;
    header.magicDigit = byte - '0';

    constexpr int32_t kLargestSize = std::numeric_limits<int32_t>::max();
    if (!SkipWhitespaceOrComment() || !ReadHeaderNumber(kLargestSize, header.width))
        return false;
    if (!SkipWhitespaceOrComment() || !ReadHeaderNumber(kLargestSize, header.height))
        return false;
    // Bitmap headers carry no maxval. Setting 1 makes the later tests treat them as having narrow
    // samples.
    if (KindOfDigit(header.magicDigit) == PNMKind::Bitmap) {
        header.maxval = 1;
    } else {
        if (!SkipWhitespaceOrComment() || !ReadHeaderNumber(kLargestMaxval, header.maxval))
            return false;
        if (header.maxval == 0)
            return false; // nothing to scale by
    }

    // Exactly one separator byte is taken before raw data. Skipping more would swallow pixels,
    // since a sample may itself have the value of a blank or of '#'.
    if (IsRawDigit(header.magicDigit))
        return stream.ReadByte(byte) && byte <= kLastSeparatorByte;
    // Text pixels may be preceded by any number of blanks and comments.
    return SkipWhitespaceOrComment();
}

bool LProcessPNMLoad<LInputStreamBuffer>::DataCanHoldPixels(const Header& header) const
{
    // Sizes are within the pixel cap here, so none of these overflow.
    const uint64_t pixels = uint64_t(header.width) * uint64_t(header.height);
    // Samples take two bytes as soon as maxval passes 255, so 255 still means one byte and 256
    // means two.
    const uint64_t bytesPerSample = header.maxval > kLargestOneByteMaxval ? 2 : 1;
    const PNMKind kind = KindOfDigit(header.magicDigit);
    const uint64_t samples = kind == PNMKind::PixMap ? 3 * pixels : pixels;
    uint64_t needed = 0;
    switch (header.magicDigit) {
    case 1: needed = pixels; break; // one character per pixel
    // The smallest possible text: a 2 by 2 grey map has 4 samples and needs at least 7 bytes, 4
    // digits and 3 separators.
    case 2:
    case 3: needed = samples > 0 ? 2 * samples - 1 : 0; break; // a digit, and a separator between samples
    // Each raw bitmap row starts on a new byte, so the rounding is done per row: 10 by 3 pixels
    // need 3 * 2 = 6 bytes.
    case 4: needed = uint64_t(header.height) * ((uint64_t(header.width) + 7) / 8); break;
    default: needed = samples * bytesPerSample; break;
    }
    // More data than needed is accepted. For text files the figure is a lower bound, so the
    // readers still have to check for the end of the data.
    return stream.GetRemaining() >= needed;
}

template <class ReadPixel>
LProcessResult LProcessPNMLoad<LInputStreamBuffer>::ReadPixelLoop(LProcessInterface& job, LImageBuffer& destination,
                                                                  bool separated, ReadPixel read)
{
    if (!StartReading(job))
        return kProcessStopped;
    PixelProgress progress(job, destination.GetWidth(), destination.GetHeight());
    // The iterator alone decides when the image is full; data after the last pixel is not
    // examined, apart from separators in text files.
    for (LImageIterator it(destination, kScanRowsTopDown); it.IsOnPixel();) {
        LPixelColour colour;
        if (!read(colour))
            return kProcessFailed;
        it.Write(colour);
        // Stepped before the separators are skipped, so that IsOnPixel below tells whether another
        // pixel is still due.
        ++it;
        if (!progress.Pixel())
            return kProcessStopped;
        if (separated && !SkipWhitespaceOrComment()) {
            // A comment cut off by the end of the data is an error while pixels are missing, but
            // is accepted behind the last one.
            if (it.IsOnPixel())
                return kProcessFailed;
            break;
        }
    }
    progress.Finish();
    return kProcessDone;
}

LProcessResult LProcessPNMLoad<LInputStreamBuffer>::ReadPixelsPBMASCII(LProcessInterface& job, LImageBuffer& destination)
{
    // A pixel is a single character, not a number, so "0110" without blanks is four pixels. In a
    // bitmap 1 means black.
    return ReadPixelLoop(job, destination, true, [&](LPixelColour& colour) {
        uint8_t byte = 0;
        if (!stream.ReadByte(byte) || (byte != '0' && byte != '1'))
            return false;
        colour = byte == '1' ? kBlack : kWhite;
        return true;
    });
}

LProcessResult LProcessPNMLoad<LInputStreamBuffer>::ReadPixelsPGMASCII(LProcessInterface& job, LImageBuffer& destination,
                                                                       int32_t maxval)
{
    return ReadPixelLoop(job, destination, true, [&](LPixelColour& colour) {
        uint32_t sample = 0;
        if (!ReadSample(maxval, sample))
            return false;
        colour = Grey(ScaleSample(sample, maxval));
        return true;
    });
}

LProcessResult LProcessPNMLoad<LInputStreamBuffer>::ReadPixelsPPMASCII(LProcessInterface& job, LImageBuffer& destination,
                                                                       int32_t maxval)
{
    return ReadPixelLoop(job, destination, true, [&](LPixelColour& colour) {
        uint32_t red = 0, green = 0, blue = 0;
        // ReadPixelLoop skips separators only between pixels, so those between the three samples
        // are skipped here. The chain must keep its order, since each call moves the stream on and
        // the first failure ends the pixel.
        if (!ReadSample(maxval, red) || !SkipWhitespaceOrComment() || !ReadSample(maxval, green) ||
            !SkipWhitespaceOrComment() || !ReadSample(maxval, blue))
            return false;
        colour = LPixelColour::FromRGB(ScaleSample(red, maxval), ScaleSample(green, maxval), ScaleSample(blue, maxval));
        return true;
    });
}

// Has its own loop because pixels are bits and each row starts on a new byte, which a reader of
// single pixels could not see.
LProcessResult LProcessPNMLoad<LInputStreamBuffer>::ReadPixelsPBMRaw(LProcessInterface& job, LImageBuffer& destination)
{
    if (!StartReading(job))
        return kProcessStopped;
    const int32_t width = destination.GetWidth();
    const int32_t height = destination.GetHeight();
    const double rowStep = height > 0 ? 1.0 / double(height) : 0.0;
    double progress = 0.0;
    double reported = 0.0;
    LImageIterator it(destination, kScanRowsTopDown);
    // Rows are runs of order 0; the low bits of a row's last byte are padding.
    while (it.IsOnPixel()) {
        uint8_t bits = 0;
        for (int32_t x = 0; x < width; ++x, ++it) {
            // x restarts at 0 in each row, which forces a fresh byte there and drops the padding
            // bits. With width 10, bytes are read at x 0 and 8, and the low six bits of the second
            // are ignored.
            if (x % 8 == 0 && !stream.ReadByte(bits))
                return kProcessFailed;
            it.Write((bits & (0x80 >> (x % 8))) ? kBlack : kWhite);
        }
        progress += rowStep;
        // Measures the distance from the last report, so tall images report and test for a stop
        // about once per hundredth, while images of fewer than 100 rows do so after each row.
        if (progress - reported >= kPBMRawProgressStep) {
            if (job.IsToStop())
                return kProcessStopped;
            job.SetProgress(progress);
            reported = progress;
        }
    }
    return kProcessDone;
}

LProcessResult LProcessPNMLoad<LInputStreamBuffer>::ReadPixelsPGMRaw8bpp(LProcessInterface& job, LImageBuffer& destination,
                                                                         int32_t maxval)
{
    // Built once per image, so each pixel costs a lookup instead of a division. Process calls this
    // reader only when maxval is at most 255.
    const std::array<uint8_t, 256> scale = MakeByteScale(maxval);
    return ReadPixelLoop(job, destination, false, [&](LPixelColour& colour) {
        uint8_t sample = 0;
        if (!stream.ReadByte(sample))
            return false;
        colour = Grey(scale[sample]);
        return true;
    });
}

LProcessResult LProcessPNMLoad<LInputStreamBuffer>::ReadPixelsPGMRaw16bpp(LProcessInterface& job, LImageBuffer& destination,
                                                                          int32_t maxval)
{
    return ReadPixelLoop(job, destination, false, [&](LPixelColour& colour) {
        uint8_t high = 0, low = 0;
        if (!stream.ReadByte(high) || !stream.ReadByte(low))
            return false;
        // The high byte comes first: 0x01 0x00 is 256, which with maxval 1023 scales to 63.
        colour = Grey(ScaleSample(uint32_t(high) << 8 | low, maxval));
        return true;
    });
}

LProcessResult LProcessPNMLoad<LInputStreamBuffer>::ReadPixelsPPMRaw24bpp(LProcessInterface& job, LImageBuffer& destination,
                                                                          int32_t maxval)
{
    const std::array<uint8_t, 256> scale = MakeByteScale(maxval);
    return ReadPixelLoop(job, destination, false, [&](LPixelColour& colour) {
        uint8_t rgb[3];
        // A short read means that the data ended within a pixel, so the pixel is not written.
        if (stream.Read(rgb, 3) != 3)
            return false;
        colour = LPixelColour::FromRGB(scale[rgb[0]], scale[rgb[1]], scale[rgb[2]]);
        return true;
    });
}

LProcessResult LProcessPNMLoad<LInputStreamBuffer>::ReadPixelsPPMRaw48bpp(LProcessInterface& job, LImageBuffer& destination,
                                                                          int32_t maxval)
{
    return ReadPixelLoop(job, destination, false, [&](LPixelColour& colour) {
        uint8_t rgb[6];
        if (stream.Read(rgb, 6) != 6)
            return false;
        // Two bytes per colour, high byte first, in the order red, green, blue.
        colour = LPixelColour::FromRGB(ScaleSample(uint32_t(rgb[0]) << 8 | rgb[1], maxval),
                                       ScaleSample(uint32_t(rgb[2]) << 8 | rgb[3], maxval),
                                       ScaleSample(uint32_t(rgb[4]) << 8 | rgb[5], maxval));
        return true;
    });
}

LProcessResult Process(LProcessInterface& job, LProcessPNMLoad<LInputStreamBuffer>& record)
{
    LImageSetDecodingStatus(job, "PNM");

    using Record = LProcessPNMLoad<LInputStreamBuffer>;
    Record::Header header;
    if (!record.ReadHeader(header))
        return kProcessFailed;

    const PNMKind kind = KindOfDigit(header.magicDigit);
    const bool wide = header.maxval > kLargestOneByteMaxval;
    // Describes the file, not the buffer, which is B8G8R8 for all kinds. It is set before the size
    // tests, so it also holds a value when those refuse the image.
    switch (kind) {
    case PNMKind::Bitmap: record.sourceBitsPerPixel = 1; break;
    case PNMKind::GreyMap: record.sourceBitsPerPixel = wide ? 16 : 8; break;
    case PNMKind::PixMap: record.sourceBitsPerPixel = wide ? 48 : 24; break;
    }

    // Refused before anything is allocated: an absurd size, or pixels that
    // the rest of the file cannot hold.
    if (!LImageSizeWithinPixelCap(header.width, header.height))
        return kProcessFailed;
    if (!record.DataCanHoldPixels(header))
        return LImageRefuse(LImageRefusal::kTruncated);

    LImageBuffer& buffer = record.buffer;
    buffer.Create(kPixelFormatB8G8R8, header.width, header.height);

    switch (header.magicDigit) {
    case 1: return record.ReadPixelsPBMASCII(job, buffer);
    case 2: return record.ReadPixelsPGMASCII(job, buffer, header.maxval);
    case 3: return record.ReadPixelsPPMASCII(job, buffer, header.maxval);
    case 4: return record.ReadPixelsPBMRaw(job, buffer);
    case 5:
        return wide ? record.ReadPixelsPGMRaw16bpp(job, buffer, header.maxval)
                    : record.ReadPixelsPGMRaw8bpp(job, buffer, header.maxval);
    // Only digit 6 gets here, because ReadHeader refuses anything outside 1 to 6.
    default:
        return wide ? record.ReadPixelsPPMRaw48bpp(job, buffer, header.maxval)
                    : record.ReadPixelsPPMRaw24bpp(job, buffer, header.maxval);
    }
}
