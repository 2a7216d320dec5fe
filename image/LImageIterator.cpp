/*
 * Stores colours through an iterator, using a function picked once from the buffer's format. Both
 * constructors let the const base class set up the scan first and then call PickWriter, which sets
 * the write pointer and the function that Write calls for pixels it is on. The functions store at
 * the current offset and leave the iterator where it is; narrower formats drop the low bits of
 * each channel.
 */
#include "LImageIterator.h"

#include "LImageBuffer.h"

namespace {

void WriteWordLE(uint8_t* p, uint32_t w)
{
    p[0] = uint8_t(w);
    p[1] = uint8_t(w >> 8);
}

uint32_t Pack555(LPixelColour c)
{
    // Dividing by 8 keeps the top five bits without rounding, so 255 gives 31 and 7 gives 0. Bit
    // 15 stays clear for the caller to fill.
    return uint32_t(c.red / 8) << 10 | uint32_t(c.green / 8) << 5 | uint32_t(c.blue / 8);
}

constexpr uint8_t kOpaqueFromAlpha = 128; // alpha at or above it sets the 1-bit alpha

} // namespace

void WriteB8G8R8A8(LImageIterator& it, LPixelColour c)
{
    uint8_t* p = it.CurrentPixelForWrite();
    p[0] = c.blue;
    p[1] = c.green;
    p[2] = c.red;
    p[3] = c.alpha;
}

void WriteB8G8R8(LImageIterator& it, LPixelColour c)
{
    uint8_t* p = it.CurrentPixelForWrite();
    p[0] = c.blue;
    p[1] = c.green;
    p[2] = c.red;
}

void WriteB5G6R5(LImageIterator& it, LPixelColour c)
{
    // Green has six bits and so is divided by 4: red 255, green 128, blue 0 gives 31 << 11 | 32 <<
    // 5, which is 0xFC00.
    WriteWordLE(it.CurrentPixelForWrite(), uint32_t(c.red / 8) << 11 | uint32_t(c.green / 4) << 5 | uint32_t(c.blue / 8));
}

void WriteB5G5R5A1(LImageIterator& it, LPixelColour c)
{
    WriteWordLE(it.CurrentPixelForWrite(), Pack555(c) | (c.alpha >= kOpaqueFromAlpha ? 0x8000u : 0u));
}

void WriteB5G5R5X1(LImageIterator& it, LPixelColour c)
{
    WriteB5G5R5A1(it, c);
}

void WriteR8G8B8A8(LImageIterator& it, LPixelColour c)
{
    uint8_t* p = it.CurrentPixelForWrite();
    p[0] = c.red;
    p[1] = c.green;
    p[2] = c.blue;
    p[3] = c.alpha;
}

void WriteI8(LImageIterator& it, LPixelColour c)
{
    it.CurrentPixelForWrite()[0] = c.blue;
}

void WriteInvalid(LImageIterator&, LPixelColour) {}

LImageIterator::LImageIterator(LImageBuffer& buffer, LImageScanOrder order)
    : LImageConstIterator(buffer, order)
{
    PickWriter(buffer);
}

LImageIterator::LImageIterator(LImageBuffer& buffer, int32_t x, int32_t y, int32_t width, int32_t height,
                               LImageScanOrder order)
    : LImageConstIterator(buffer, x, y, width, height, order)
{
    PickWriter(buffer);
}

void LImageIterator::PickWriter(const LImageBuffer& buffer)
{
    // The base pointer came from this non-const buffer.
    pWriteBase = const_cast<uint8_t*>(pBase);
    // fnWrite keeps its WriteInvalid default here, so HasWriter is false even when the format has
    // a writer.
    if (iTotal == 0)
        return;
    switch (buffer.GetCode()) {
    case kPixelFormatB8G8R8A8: fnWrite = WriteB8G8R8A8; break;
    case kPixelFormatB8G8R8: fnWrite = WriteB8G8R8; break;
    case kPixelFormatB5G6R5: fnWrite = WriteB5G6R5; break;
    case kPixelFormatB5G5R5A1: fnWrite = WriteB5G5R5A1; break;
    case kPixelFormatB5G5R5X1: fnWrite = WriteB5G5R5X1; break;
    case kPixelFormatR8G8B8A8: fnWrite = WriteR8G8B8A8; break;
    case kPixelFormatI8: fnWrite = WriteI8; break;
    default: fnWrite = WriteInvalid; break;
    }
}
