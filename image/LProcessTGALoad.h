#pragma once

#include "LCODEC_TGA_Header.h"
#include "LImageBuffer.h"
#include "LImageJob.h"
#include "LInputStreamBuffer.h"
#include "LPixelColour.h"

#include <cstdint>

template <class Stream>
class LProcessTGALoad;

// The TGA reader's job record: colour-mapped, true-colour and grey images,
// plain or run-length encoded, from any origin corner, into B8G8R8 or, when
// the file carries alpha, B8G8R8A8.
template <>
class LProcessTGALoad<LInputStreamBuffer> {
public:
    // How one pixel value is stored.
    enum PixelKind {
        kPixelIndex,         // one byte, an entry of the colour map
        kPixelGrey8,         // one grey byte
        kPixelGreyAlpha,     // grey byte, alpha byte
        kPixelColour16,      // little-endian 5-5-5, top bit unused
        kPixelColour24,      // blue, green, red
        kPixelColour32,      // blue, green, red, alpha
    };
    static constexpr int kColourMapEntries = 256; // what a one-byte index can address

    LProcessTGALoad(const LInputStreamBuffer& input, LImageBuffer& destination)
        : stream(input), buffer(destination)
    {
    }

    // Reads the header; 2 when the data ends first, the image type is 16
    // or more, or the width or height is 0.
    LProcessResult HeaderLoad(LCODEC_TGA_Header& header);

    // Reads one pixel value; 2 when the data ends first or an index names
    // no entry of the colour map.
    LProcessResult ReadPixel(PixelKind kind, const LPixelColour* colourMap, uint32_t entries, LPixelColour& colour);

    LInputStreamBuffer stream;
    LImageBuffer& buffer;
    int32_t pixelDepth = 0; // output: the file's bits per pixel
};

LProcessResult Process(LProcessInterface& job, LProcessTGALoad<LInputStreamBuffer>& record);
