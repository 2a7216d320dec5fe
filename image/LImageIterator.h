#pragma once

#include "LImageConstIterator.h"

class LImageIterator;

// Pixel writers, one per format, chosen once per iterator.
void WriteB8G8R8A8(LImageIterator& it, LPixelColour colour);
void WriteB8G8R8(LImageIterator& it, LPixelColour colour);
void WriteB5G6R5(LImageIterator& it, LPixelColour colour);
void WriteB5G5R5A1(LImageIterator& it, LPixelColour colour);
void WriteB5G5R5X1(LImageIterator& it, LPixelColour colour);
void WriteR8G8B8A8(LImageIterator& it, LPixelColour colour);
void WriteI8(LImageIterator& it, LPixelColour colour);
void WriteInvalid(LImageIterator& it, LPixelColour colour); // stores nothing

// An iterator that also writes pixels.
class LImageIterator : public LImageConstIterator {
public:
    using WriteFunction = void (*)(LImageIterator&, LPixelColour);

    LImageIterator(LImageBuffer& buffer, LImageScanOrder order);
    LImageIterator(LImageBuffer& buffer, int32_t x, int32_t y, int32_t width, int32_t height, LImageScanOrder order);

    // Stores the colour into the current pixel; nothing off the pixels.
    void Write(LPixelColour colour)
    {
        if (IsOnPixel())
            fnWrite(*this, colour);
    }

    LImageIterator& operator++()
    {
        LImageConstIterator::operator++();
        return *this;
    }

    bool HasWriter() const { return fnWrite != WriteInvalid; }
    // The bytes of the current pixel (for the writers).
    uint8_t* CurrentPixelForWrite() const { return pWriteBase + iOffset; }

private:
    void PickWriter(const LImageBuffer& buffer);

    WriteFunction fnWrite = WriteInvalid;
    uint8_t* pWriteBase = nullptr;
};
