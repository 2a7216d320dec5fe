#pragma once

#include "LCODEC_PCX_Header.h"
#include "LImageBuffer.h"
#include "LImageJob.h"
#include "LOutputStreamByteArray.h"

template <class Stream>
class LProcessPCXSave;

// The PCX writer's job record: any buffer the pixel iterator reads, written
// as a 24-bit run-length encoded file (three planes of 8 bits).
template <>
class LProcessPCXSave<LOutputStreamByteArray> {
public:
    LProcessPCXSave(const LImageBuffer& image, LOutputStreamByteArray& output)
        : source(image), stream(output)
    {
    }

    // Writes the 128-byte header (manufacturer 10, version 5 whatever the
    // header holds); 0, or 2 when the stream cannot grow.
    LProcessResult HeaderSave(const LCODEC_PCX_Header& header);

    const LImageBuffer& source;
    LOutputStreamByteArray& stream;
};

LProcessResult Process(LProcessInterface& job, LProcessPCXSave<LOutputStreamByteArray>& record);
