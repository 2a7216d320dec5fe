#pragma once

#include "LCODEC_PSD_Header.h"
#include "LImageBuffer.h"
#include "LImageJob.h"
#include "LInputStreamBuffer.h"
#include "LPalette.h"

#include <cstdint>

template <class Stream>
class LProcessPSDLoad;

// The PSD reader's job record: decodes the composite image of a version-1
// file (grayscale, indexed, RGB or CMYK at 8 or 16 bits per sample, raw or
// PackBits) into B8G8R8, or B8G8R8A8 when the file has an alpha channel.
// Resources and layers are skipped unread.
template <>
class LProcessPSDLoad<LInputStreamBuffer> {
public:
    LProcessPSDLoad(const LInputStreamBuffer& input, LImageBuffer& destination)
        : stream(input), buffer(destination)
    {
    }

    // Reads and checks the header field by field; 2 at the first short read
    // or failed check.
    LProcessResult HeaderLoad(LCODEC_PSD_Header& header);
    // Reads the colour mode data of an indexed file: its length must be 768,
    // then 256 reds, 256 greens and 256 blues; 2 otherwise.
    LProcessResult ReadPalette(LPalette<LPFB8G8R8>& palette);

    LInputStreamBuffer stream;
    LImageBuffer& buffer;
    int32_t sourceBitsPerPixel = 0; // output: depth x channels once loaded
};

LProcessResult Process(LProcessInterface& job, LProcessPSDLoad<LInputStreamBuffer>& record);
