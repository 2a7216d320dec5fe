/*
 * Writes an image as text or raw PNM, in the form that record.kind selects. Process sends the
 * header out first, makes a grey working copy unless a pixel map is wanted, and then collects each
 * row as one byte per value before writing it as text, packed bits or plain bytes. Because the
 * header precedes the other work, a later failure or stop leaves a started file in the stream.
 */
#include "LProcessPNMSave.h"

#include "LImageBufferCopy.h"
#include "LImageCodec.h"
#include "LImageConstIterator.h"
#include "LImageProcessBlackAndWhite.h"
#include "LImageProcessPixelEffect.h"

#include <cstdio>
#include <limits>
#include <memory>
#include <new>

namespace {

constexpr int32_t kLastKind = 5;            // "P6"
constexpr int32_t kFirstRawKind = 3;        // "P4" to "P6" are raw
constexpr size_t kLargestTextValueBytes = 4; // " 255"
constexpr size_t kHeaderBytes = 64;

enum class PNMKind { Bitmap, GreyMap, PixMap };

// Takes the magic digit, which is one more than record.kind: kind 4 is "P5", and 5 leaves 2, a
// grey map.
PNMKind KindOfDigit(int digit)
{
    switch (digit % 3) {
    case 1: return PNMKind::Bitmap;
    case 2: return PNMKind::GreyMap;
    default: return PNMKind::PixMap;
    }
}

// Appends the decimal text of v (0..255) and returns the new end.
char* AppendDecimal(char* out, uint32_t v)
{
    if (v >= 100)
        *out++ = char('0' + v / 100);
    // Also true for values of 100 and more, so a zero in the middle is kept: 105 gives '1', '0',
    // '5'.
    if (v >= 10)
        *out++ = char('0' + v / 10 % 10);
    *out++ = char('0' + v % 10);
    return out;
}

// One image row as a text line: "%d", then " %d" for each further value.
uint32_t FormatTextLine(char* line, const uint8_t* values, size_t count)
{
    // The text has no terminating zero; the returned length counts the line feed. The values 0,
    // 128, 255 give "0 128 255" and a line feed, 10 bytes.
    char* out = line;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0)
            *out++ = ' ';
        out = AppendDecimal(out, values[i]);
    }
    *out++ = '\n';
    return uint32_t(out - line);
}

template <class T>
std::unique_ptr<T[]> AllocateArray(uint64_t count)
{
    // Row lengths are later cast to 32 bits for WriteBytes, so larger counts are refused here. A
    // count of 0 still gives a non-null pointer, which lets Process test all its arrays alike,
    // including those the chosen form does not use.
    if (count > std::numeric_limits<uint32_t>::max())
        return nullptr;
    return std::unique_ptr<T[]>(new (std::nothrow) T[size_t(count)]);
}

} // namespace

LProcessResult Process(LProcessInterface& job, LProcessPNMSave<LOutputStreamByteArray>& record)
{
    LImageSetEncodingStatus(job, "PNM");

    // A kind outside 0..5 would write a magic number no reader knows.
    if (record.kind < 0 || record.kind > kLastKind)
        return kProcessFailed;
    const int magicDigit = record.kind + 1;
    const PNMKind kind = KindOfDigit(magicDigit);
    const bool raw = record.kind >= kFirstRawKind;

    const LImageBuffer& source = record.source;
    const int32_t width = source.GetWidth();
    const int32_t height = source.GetHeight();

    char header[kHeaderBytes];
    // Bitmaps have no maxval line. The longest header, with two ten-digit sizes, stays well below
    // kHeaderBytes.
    const int headerLength = kind == PNMKind::Bitmap
                                 ? std::snprintf(header, sizeof header, "P%d\n%d %d\n", magicDigit, width, height)
                                 : std::snprintf(header, sizeof header, "P%d\n%d %d\n255\n", magicDigit, width, height);
    if (headerLength <= 0 || !record.stream.WriteBytes(header, uint32_t(headerLength)))
        return kProcessFailed;

    // Bitmaps and grey maps read a grey working copy.
    LImageBuffer grey;
    if (kind != PNMKind::PixMap) {
        grey.Create(source.GetCode(), width, height);
        if (!grey.IsValid())
            return kProcessFailed;
        // The effect changes pixels in place, so it must run on a copy; the source is const and
        // stays as it was.
        LImageBufferCopy(grey, source);
        LImageProcessBlackAndWhite effect;
        LApplyImageProcess(grey, effect);
    }
    const LImageBuffer& pixels = kind == PNMKind::PixMap ? source : grey;

    const uint64_t rowValues = uint64_t(width) * (kind == PNMKind::PixMap ? 3 : 1);
    const uint64_t packedBytes = (uint64_t(width) + 7) / 8;
    std::unique_ptr<uint8_t[]> row = AllocateArray<uint8_t>(rowValues);
    std::unique_ptr<uint8_t[]> packed = AllocateArray<uint8_t>(raw ? packedBytes : 0);
    // Each value takes at most three digits and a blank, and the line feed adds one byte: 6 values
    // get 25 bytes and use at most 24.
    std::unique_ptr<char[]> line = AllocateArray<char>(raw ? 0 : rowValues * kLargestTextValueBytes + 1);
    if (!row || !packed || !line)
        return kProcessFailed;

    LImageConstIterator it(pixels, kScanRowsTopDown);
    // An image without pixels counts as a failure, not as an empty file.
    if (!it.IsOnPixel())
        return kProcessFailed;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x, ++it) {
            const LPixelColour c = it.Read();
            switch (kind) {
            case PNMKind::PixMap:
                row[3 * size_t(x)] = c.red;
                row[3 * size_t(x) + 1] = c.green;
                row[3 * size_t(x) + 2] = c.blue;
                break;
            // The working copy is grey, so one channel is enough to give the level.
            case PNMKind::GreyMap: row[size_t(x)] = c.red; break;
            // 1 is black in a bitmap. A level equal to the threshold stays white: with threshold
            // 128, 127 gives 1 and 128 gives 0.
            case PNMKind::Bitmap: row[size_t(x)] = c.red < record.threshold ? 1 : 0; break;
            }
        }

        bool written = false;
        if (!raw) {
            // FormatTextLine fills the line while the arguments are evaluated, so the text is
            // complete before WriteBytes runs.
            written = record.stream.WriteBytes(line.get(), FormatTextLine(line.get(), row.get(), size_t(rowValues)));
        } else if (kind == PNMKind::Bitmap) {
            // The first pixel in the most significant bit; padding bits 0.
            for (uint64_t i = 0; i < packedBytes; ++i)
                packed[i] = 0;
            // Bits are only ever switched on here, so the bytes must have been cleared for each
            // row. Pixel 9 sets 0x40 in byte 1.
            for (int32_t x = 0; x < width; ++x) {
                if (row[size_t(x)])
                    packed[size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
            }
            written = record.stream.WriteBytes(packed.get(), uint32_t(packedBytes));
        } else {
            written = record.stream.WriteBytes(row.get(), uint32_t(rowValues));
        }
        if (!written)
            return kProcessFailed;

        job.SetProgress(double(y + 1) / double(height));
        // Also tested after the last row, so a complete file can still be reported as stopped.
        if (job.IsToStop())
            return kProcessStopped;
    }
    return kProcessDone;
}
