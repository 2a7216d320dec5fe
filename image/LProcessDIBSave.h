#pragma once

#include "LCODEC_DIB_Header.h"
#include "LImageBuffer.h"
#include "LImageJob.h"
#include "LOutputStreamByteArray.h"

#include <cstdint>

template <class Stream>
class LProcessDIBSave;

// The DIB writer's job record: a 40-byte header and uncompressed bottom-up
// rows of 32 (code 0) or 24 (code 1) bits per pixel at the stream's position.
template <>
class LProcessDIBSave<LOutputStreamByteArray> {
public:
    LProcessDIBSave(const LImageBuffer& image, pixelformat_t pixelFormat, LOutputStreamByteArray& output)
        : source(image), code(pixelFormat), stream(output)
    {
    }

    // Completes the fixed fields (size, planes, colours) and writes the
    // 40-byte header; 0, or 2 when the stream cannot grow.
    LProcessResult HeaderSave(LCODEC_DIB_Header& header);

    const LImageBuffer& source;
    pixelformat_t code;
    LOutputStreamByteArray& stream;
    uint32_t paletteEntries = 0; // output: always 0
};

LProcessResult Process(LProcessInterface& job, LProcessDIBSave<LOutputStreamByteArray>& record);
