#pragma once

#include "LImageBuffer.h"
#include "LImageJob.h"
#include "LInputStreamBuffer.h"

#include <cstdint>

template <class Stream>
class LProcessWBMPLoad;

// The WBMP reader's job record: type 0 (black and white, uncompressed)
// into a B8G8R8 buffer.
template <>
class LProcessWBMPLoad<LInputStreamBuffer> {
public:
    LProcessWBMPLoad(const LInputStreamBuffer& input, LImageBuffer& destination)
        : stream(input), buffer(destination)
    {
    }

    // A multi-byte integer (7 bits a byte, most significant first, bit 7
    // set on all but the last); 0, or 2 when the data ends inside it.
    LProcessResult ReadMultiByteInteger(uint32_t& value);

    LInputStreamBuffer stream;
    LImageBuffer& buffer;
    int32_t depth = 0; // output: 2 once loaded
};

LProcessResult Process(LProcessInterface& job, LProcessWBMPLoad<LInputStreamBuffer>& record);
