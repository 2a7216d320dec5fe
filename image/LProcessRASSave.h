#pragma once

#include "LCODEC_RAS_Header.h"
#include "LImageBuffer.h"
#include "LImageJob.h"
#include "LOutputStreamByteArray.h"

template <class Stream>
class LProcessRASSave;

// The Sun raster writer's job record: any buffer the pixel iterator reads,
// as a standard 24-bit file (blue, green, red; rows padded to 16 bits).
template <>
class LProcessRASSave<LOutputStreamByteArray> {
public:
    LProcessRASSave(const LImageBuffer& image, LOutputStreamByteArray& output)
        : source(image), stream(output)
    {
    }

    // 0, or 2 when the stream cannot grow.
    LProcessResult HeaderSave(const LCODEC_RAS_Header& header);

    const LImageBuffer& source;
    LOutputStreamByteArray& stream;
};

LProcessResult Process(LProcessInterface& job, LProcessRASSave<LOutputStreamByteArray>& record);
