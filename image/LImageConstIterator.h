#pragma once

#include "LImageFormat.h"
#include "LImageScanOrder.h"
#include "LPixelColour.h"

#include <cstdint>

class LImageBuffer;
class LImageConstIterator;

// Pixel readers, one per format, chosen once per iterator.
LPixelColour ReadB8G8R8A8(const LImageConstIterator& it);
LPixelColour ReadB8G8R8(const LImageConstIterator& it);
LPixelColour ReadB5G6R5(const LImageConstIterator& it);
LPixelColour ReadB5G5R5A1(const LImageConstIterator& it);
LPixelColour ReadB5G5R5X1(const LImageConstIterator& it);
LPixelColour ReadR8G8B8A8(const LImageConstIterator& it);
LPixelColour ReadI8(const LImageConstIterator& it);
LPixelColour ReadInvalid(const LImageConstIterator& it); // opaque magenta

// What formats without a reader, and iterators off their pixels, read.
constexpr uint32_t kInvalidPixelARGB = 0xFFFF00FF;

// Visits the pixels of a buffer, or of a rectangle of it, in one of eight
// scan orders as seen on screen, reading each as an LPixelColour:
//
//     for (LImageConstIterator it(buffer, kScanRowsTopDown); it.IsOnPixel(); ++it)
//         use(it.Read());
//
// An iterator over an invalid buffer or a rectangle that leaves the buffer
// never stands on a pixel.
class LImageConstIterator {
public:
    using ReadFunction = LPixelColour (*)(const LImageConstIterator&);

    LImageConstIterator(const LImageBuffer& buffer, LImageScanOrder order);
    // Whether pixels of this format read as themselves; formats without a
    // reader (planar, YUV, fewer than 8 bits) read as opaque magenta.
    static bool CanRead(pixelformat_t code) { return ReaderFor(code) != ReadInvalid; }
    static ReadFunction ReaderFor(pixelformat_t code);
    // The rectangle whose top-left pixel on screen is (x, y).
    LImageConstIterator(const LImageBuffer& buffer, int32_t x, int32_t y, int32_t width, int32_t height, LImageScanOrder order);

    bool IsOnPixel() const { return iIndex >= 0 && iIndex < iTotal; }

    LPixelColour Read() const
    {
        return IsOnPixel() ? fnRead(*this) : LPixelColour::FromARGB(kInvalidPixelARGB);
    }

    LImageConstIterator& operator++()
    {
        if (iIndex < iTotal) {
            ++iIndex;
            iOffset += iPixelStep;
            if (++iPositionInRun == iRunLength) {
                iPositionInRun = 0;
                iOffset += iLineJump;
            }
        }
        return *this;
    }

    // Reads up to n pixels, advancing after each; returns how many came.
    int32_t Get(LPixelColour* colours, int32_t n);

    int32_t GetTotal() const { return iTotal; }
    int32_t GetIndex() const { return iIndex; }
    int32_t GetRunLength() const { return iRunLength; }
    // The bytes of the current pixel (for the readers).
    const uint8_t* CurrentPixel() const { return pBase + iOffset; }

protected:
    // Bytes per pixel for stepping through a format.
    static int32_t StepBytes(int32_t code);

    int32_t iTotal = 0;
    int32_t iRunLength = 0;
    int32_t iLineJump = 0;  // extra offset after the last pixel of a run
    int32_t iPixelStep = 0; // from one pixel of a run to the next
    int32_t iLineStep = 0;  // from the first pixel of one run to the next
    int32_t iIndex = 0;
    int64_t iOffset = 0;    // 64-bit: 4-bit rows can step past 2^31 bytes of pixels
    int32_t iPositionInRun = 0;
    ReadFunction fnRead = ReadInvalid;
    const uint8_t* pBase = nullptr;

private:
    void Init(const LImageBuffer& buffer, int32_t x, int32_t y, int32_t width, int32_t height, LImageScanOrder order);
};
