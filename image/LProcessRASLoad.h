#pragma once

#include "LCODEC_RAS_Header.h"
#include "LImageBuffer.h"
#include "LImageJob.h"
#include "LInputStreamBuffer.h"

#include <cstdint>

template <class Stream>
class LProcessRASLoad;

// The Sun raster reader's job record: 1, 8, 24 and 32 bits per pixel, raw
// or byte-encoded, with or without a colour map, into B8G8R8 (B8G8R8A8 for
// 32-bit files).
template <>
class LProcessRASLoad<LInputStreamBuffer> {
public:
    LProcessRASLoad(const LInputStreamBuffer& input, LImageBuffer& destination)
        : stream(input), buffer(destination)
    {
    }

    // 0, or 2 when the data ends within the header.
    LProcessResult HeaderLoad(LCODEC_RAS_Header& header);
    // Decodes one row of byte-encoded data, spending a run carried over from
    // the row before first; false when the data ends first.
    bool ReadLineRLEData(uint8_t* row, uint32_t rowBytes);

    LInputStreamBuffer stream;
    LImageBuffer& buffer;
    int32_t depth = 0;         // output: 24 once loaded
    uint32_t runRemaining = 0; // the run carried into the next row
    uint8_t runValue = 0;
};

LProcessResult Process(LProcessInterface& job, LProcessRASLoad<LInputStreamBuffer>& record);
