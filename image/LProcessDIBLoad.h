#pragma once

#include "LCODEC_DIB_Header.h"
#include "LImageBuffer.h"
#include "LImageJob.h"
#include "LInputStreamBuffer.h"
#include "LPixelColour.h"

#include <cstdint>

template <class Stream>
class LProcessDIBLoad;

// The DIB reader's job record: decodes a device-independent bitmap from the
// stream's position (1, 4, 8, 16, 24 and 32 bits per pixel, RLE8, RLE4 and
// bit fields) into a top-down buffer, B8G8R8A8 for 32-bit files and B8G8R8
// for all others.
template <>
class LProcessDIBLoad<LInputStreamBuffer> {
public:
    LProcessDIBLoad(LInputStreamBuffer& input, uint64_t dataOffset, LImageBuffer& destination)
        : stream(input), pixelDataOffset(dataOffset), buffer(destination)
    {
    }

    // Reads the header and leaves the stream after it; 0, or 2 when the
    // data ends first or the header size is one no DIB has.
    LProcessResult HeaderLoad(LCODEC_DIB_Header& header);

    LInputStreamBuffer& stream;
    uint64_t pixelDataOffset; // where the pixels must start; 0: anywhere
    LImageBuffer& buffer;
    int32_t bitsPerPixel = 0; // output: the file's bits per pixel

private:
    friend LProcessResult Process(LProcessInterface& job, LProcessDIBLoad<LInputStreamBuffer>& record);

    static constexpr int kPaletteEntries = 256;
    LPixelColour mPalette[kPaletteEntries] = {};
};

LProcessResult Process(LProcessInterface& job, LProcessDIBLoad<LInputStreamBuffer>& record);
