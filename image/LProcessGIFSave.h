#pragma once

#include "LImageBuffer.h"
#include "LImageJob.h"
#include "LOutputStreamByteArray.h"

#include <cstdint>
#include <vector>

// Encodes one picture as a GIF89a file: the colours reduced to a palette of
// at most 256 entries (the picture's own colours when it has no more, else a
// median cut of a 5-bit-per-channel histogram), announced as the global
// colour table of the logical screen descriptor, followed by one image
// without a local table, its indices LZW-coded in 255-byte sub-blocks.
// Alpha is not kept. False for an unusable buffer, a side above 65535 or
// memory that cannot be had.
bool LGIFEncodePicture(const LImageBuffer& source, std::vector<uint8_t>& gif);

template <class Stream>
class LProcessGIFSave;

// The GIF writer's job record (LGIFEncodePicture as a save job).
template <>
class LProcessGIFSave<LOutputStreamByteArray> {
public:
    LProcessGIFSave(const LImageBuffer& image, LOutputStreamByteArray& output)
        : source(image), stream(output)
    {
    }

    const LImageBuffer& source;
    LOutputStreamByteArray& stream;
};

LProcessResult Process(LProcessInterface& job, LProcessGIFSave<LOutputStreamByteArray>& record);
