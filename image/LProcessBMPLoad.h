#pragma once

#include "LCODEC_BMP_Header.h"
#include "LImageBuffer.h"
#include "LImageJob.h"
#include "LInputStreamBuffer.h"

#include <cstdint>

template <class Stream>
class LProcessBMPLoad;

// The ".bmp" reader's job record: the file header, then the DIB behind it.
template <>
class LProcessBMPLoad<LInputStreamBuffer> {
public:
    LProcessBMPLoad(const LInputStreamBuffer& input, LImageBuffer& destination)
        : stream(input), buffer(destination)
    {
    }

    // Reads the 14-byte file header; 0, or 2 when the data ends first.
    LProcessResult HeaderLoad(LCODEC_BMP_Header& header);

    LInputStreamBuffer stream;
    LImageBuffer& buffer;
    int32_t bitsPerPixel = 0; // output: the file's bits per pixel
};

LProcessResult Process(LProcessInterface& job, LProcessBMPLoad<LInputStreamBuffer>& record);
