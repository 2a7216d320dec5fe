#pragma once

#include "LCODEC_PCX_Header.h"
#include "LImageBuffer.h"
#include "LImageJob.h"
#include "LInputStreamBuffer.h"

#include <cstdint>

template <class Stream>
class LProcessPCXLoad;

// The PCX reader's job record: monochrome (1 bit, 1 plane), 256-colour
// (8 bits, 1 plane, palette behind the image data) and 24-bit (8 bits,
// 3 planes) files into a B8G8R8 buffer.
template <>
class LProcessPCXLoad<LInputStreamBuffer> {
public:
    LProcessPCXLoad(const LInputStreamBuffer& input, LImageBuffer& destination)
        : stream(input), buffer(destination)
    {
    }

    // Reads the 128-byte header; 0, or 2 when the data ends first.
    LProcessResult HeaderLoad(LCODEC_PCX_Header& header);

    LInputStreamBuffer stream;
    LImageBuffer& buffer;
    int32_t bitsPerPixel = 0; // output: planes times bits per plane
};

LProcessResult Process(LProcessInterface& job, LProcessPCXLoad<LInputStreamBuffer>& record);
