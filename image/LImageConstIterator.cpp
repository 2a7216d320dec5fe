/*
 * Turns a rectangle, a scan order and the buffer's row direction into a start address and byte
 * steps, so that moving to the next pixel only adds offsets. Init does the checks and arithmetic
 * once and picks the reader for the format; Read then calls that reader on the current bytes. When
 * a check fails the members keep their defaults, so the total stays 0 and no pixel is ever
 * visited. The iterator keeps a raw pointer and owns nothing: the pixel memory must stay in place
 * while it is used.
 */
#include "LImageConstIterator.h"

#include "LImageBuffer.h"

#include <array>
#include <cstdint>

namespace {

// Iterator offsets are 32-bit: the buffer must be smaller than 2 GiB.
constexpr uint64_t kLargestIterableBytes = 0x7FFFFFFEull;

// The on-screen order that a bottom-up buffer's memory needs to keep the
// requested order on screen.
constexpr std::array<LImageScanOrder, 8> kBottomUpMirror = {
    kScanRowsBottomUp, kScanColumnsRightToLeftBottomUp, kScanRowsTopDownRightToLeft, kScanColumnsLeftToRightTopDown,
    kScanColumnsLeftToRightBottomUp, kScanRowsTopDown, kScanColumnsRightToLeftTopDown, kScanRowsBottomUpRightToLeft,
};

// A 5-bit field widened to the nearest 8-bit level (v * 255 / 31 rounded).
constexpr std::array<uint8_t, 32> MakeExpand5()
{
    std::array<uint8_t, 32> table{};
    for (uint32_t v = 0; v < 32; ++v)
        table[v] = uint8_t((v * 255 + 15) / 31);
    return table;
}
// A 6-bit field widened to the nearest 8-bit level (v * 255 / 63 rounded).
constexpr std::array<uint8_t, 64> MakeExpand6()
{
    std::array<uint8_t, 64> table{};
    for (uint32_t v = 0; v < 64; ++v)
        table[v] = uint8_t((v * 255 + 31) / 63);
    return table;
}
constexpr std::array<uint8_t, 32> kExpand5 = MakeExpand5();
constexpr std::array<uint8_t, 64> kExpand6 = MakeExpand6();

uint16_t ReadWordLE(const uint8_t* p)
{
    // Put together byte by byte, so neither the address's alignment nor the host's byte order
    // matters.
    return uint16_t(p[0] | p[1] << 8);
}

LPixelColour Read555(uint16_t w, uint8_t alpha)
{
    // Blue is in the lowest five bits, then green, then red: 0x7C00 reads as full red. Bit 15 is
    // left to the caller.
    return LPixelColour{kExpand5[w & 0x1F], kExpand5[(w >> 5) & 0x1F], kExpand5[(w >> 10) & 0x1F], alpha};
}

} // namespace

LPixelColour ReadB8G8R8A8(const LImageConstIterator& it)
{
    const uint8_t* p = it.CurrentPixel();
    return LPixelColour{p[0], p[1], p[2], p[3]};
}

LPixelColour ReadB8G8R8(const LImageConstIterator& it)
{
    const uint8_t* p = it.CurrentPixel();
    return LPixelColour{p[0], p[1], p[2], 255};
}

LPixelColour ReadB5G6R5(const LImageConstIterator& it)
{
    const uint16_t w = ReadWordLE(it.CurrentPixel());
    return LPixelColour{kExpand5[w & 0x1F], kExpand6[(w >> 5) & 0x3F], kExpand5[(w >> 11) & 0x1F], 255};
}

LPixelColour ReadB5G5R5A1(const LImageConstIterator& it)
{
    const uint16_t w = ReadWordLE(it.CurrentPixel());
    return Read555(w, (w & 0x8000) ? 255 : 0);
}

LPixelColour ReadB5G5R5X1(const LImageConstIterator& it)
{
    return Read555(ReadWordLE(it.CurrentPixel()), 255);
}

LPixelColour ReadR8G8B8A8(const LImageConstIterator& it)
{
    const uint8_t* p = it.CurrentPixel();
    // LPixelColour takes blue first, so the first and third bytes change places.
    return LPixelColour{p[2], p[1], p[0], p[3]};
}

LPixelColour ReadI8(const LImageConstIterator& it)
{
    // The byte goes into blue alone, with green, red and alpha 0, so it does not read as a grey.
    return LPixelColour{it.CurrentPixel()[0], 0, 0, 0};
}

LPixelColour ReadInvalid(const LImageConstIterator&)
{
    return LPixelColour::FromARGB(kInvalidPixelARGB);
}

LImageConstIterator::LImageConstIterator(const LImageBuffer& buffer, LImageScanOrder order)
{
    Init(buffer, 0, 0, buffer.GetWidth(), buffer.GetHeight(), order);
}

LImageConstIterator::LImageConstIterator(const LImageBuffer& buffer, int32_t x, int32_t y, int32_t width, int32_t height,
                                         LImageScanOrder order)
{
    Init(buffer, x, y, width, height, order);
}

int32_t LImageConstIterator::StepBytes(int32_t code)
{
    return LPixelFormatBytesPerStep(code);
}

void LImageConstIterator::Init(const LImageBuffer& buffer, int32_t x, int32_t y, int32_t width, int32_t height,
                               LImageScanOrder order)
{
    // Stays invalid (total 0) unless every check passes.
    if (!buffer.IsValid() || buffer.GetFormat().CalculateBufferSize64() > kLargestIterableBytes)
        return;
    // The sums are taken in 64 bits, so a large x or y cannot wrap round and pass.
    if (width <= 0 || height <= 0 || x < 0 || y < 0 || int64_t(x) + width > buffer.GetWidth() ||
        int64_t(y) + height > buffer.GetHeight())
        return;
    // Keeps W * H, computed below in 32 bits, from overflowing iTotal.
    if (order < 0 || order > 7 || int64_t(width) * height > INT32_MAX)
        return;

    const int32_t B = StepBytes(buffer.GetCode());
    const int32_t S = int32_t(buffer.GetStride());
    const int32_t W = width;
    const int32_t H = height;
    // A bottom-up buffer stores the rectangle's lowest screen row first. With buffer height 10, y
    // = 2 and height 3, memory starts at row 10 - 5 = 5, and rows 5 to 7 hold screen rows 4 to 2.
    const int32_t memoryY = buffer.IsBottomUp() ? buffer.GetHeight() - (y + height) : y;
    const uint8_t* origin = buffer.GetPlaneData(0) + int64_t(x) * B + int64_t(memoryY) * S;

    if (buffer.IsBottomUp())
        order = kBottomUpMirror[size_t(order)];

    int32_t start = 0;
    // Each case starts at the corner of the rectangle where its scan begins; a negative step walks
    // back from there. Row scans have runs of W pixels, column scans runs of H.
    switch (order) {
    case 0: iRunLength = W; iPixelStep = +B; iLineStep = +S; start = 0; break;
    case 1: iRunLength = H; iPixelStep = +S; iLineStep = -B; start = B * (W - 1); break;
    case 2: iRunLength = W; iPixelStep = -B; iLineStep = -S; start = B * (W - 1) + S * (H - 1); break;
    case 3: iRunLength = H; iPixelStep = -S; iLineStep = +B; start = S * (H - 1); break;
    case 4: iRunLength = H; iPixelStep = +S; iLineStep = +B; start = 0; break;
    case 5: iRunLength = W; iPixelStep = +B; iLineStep = -S; start = S * (H - 1); break;
    case 6: iRunLength = H; iPixelStep = -S; iLineStep = -B; start = B * (W - 1) + S * (H - 1); break;
    default: iRunLength = W; iPixelStep = -B; iLineStep = +S; start = B * (W - 1); break;
    }
    iTotal = W * H;
    // By the end of a run the pixel step has been added iRunLength times, so the jump takes the
    // whole run back. With W = 3, B = 4 and S = 16, case 0 jumps 16 - 12 = 4 bytes, and case 5
    // jumps -16 - 12 = -28.
    iLineJump = iLineStep - iRunLength * iPixelStep;
    pBase = origin + start;
    iOffset = iIndex = iPositionInRun = 0;

    fnRead = ReaderFor(buffer.GetCode());
}

LImageConstIterator::ReadFunction LImageConstIterator::ReaderFor(pixelformat_t code)
{
    switch (code) {
    case kPixelFormatB8G8R8A8: return ReadB8G8R8A8;
    case kPixelFormatB8G8R8: return ReadB8G8R8;
    case kPixelFormatB5G6R5: return ReadB5G6R5;
    case kPixelFormatB5G5R5A1: return ReadB5G5R5A1;
    case kPixelFormatB5G5R5X1: return ReadB5G5R5X1;
    case kPixelFormatR8G8B8A8: return ReadR8G8B8A8;
    case kPixelFormatI8: return ReadI8;
    // CanRead compares against this reader, so a format given its own case here also counts as
    // readable there.
    default: return ReadInvalid;
    }
}

int32_t LImageConstIterator::Get(LPixelColour* colours, int32_t n)
{
    int32_t count = 0;
    // The count is tested first, so a full array leaves the iterator on the next unread pixel and
    // another call carries on from there.
    for (; count < n && IsOnPixel(); ++count, ++*this)
        colours[count] = Read();
    return count;
}
