#pragma once

#include "LCODEC_PSD_Header.h"
#include "LImageBuffer.h"
#include "LImageJob.h"
#include "LOutputStreamByteArray.h"

#include <cstdint>

template <class Stream>
class LProcessPSDSave;

// The PSD writer's job record: an RGB file with 8 bits per channel. Without
// alpha the file holds the composite image alone; with alpha (B8G8R8A8,
// B5G5R5A1) it also holds one layer whose transparency is the alpha. Channel
// data is PackBits-compressed unless one channel would not shrink, and then
// every channel of the file is stored raw.
template <>
class LProcessPSDSave<LOutputStreamByteArray> {
public:
    LProcessPSDSave(const LImageBuffer& image, LOutputStreamByteArray& output)
        : source(image), stream(output)
    {
    }

    // Appends the 26 header bytes; 2 when the stream cannot grow.
    LProcessResult HeaderSave(const LCODEC_PSD_Header& header);

    // PackBits-encodes `height` rows of `width` bytes lying one after another
    // at `source` into `destination`: a table of 16-bit big-endian row byte
    // counts, then the rows. `size` receives the bytes written, 0 for rows
    // narrower than 5 bytes (not compressed). When the data would not stay
    // below (width - 2) x height bytes, sets `abandon` and leaves `size`
    // alone; once `abandon` is set it does nothing. 0, or 1 when stopped.
    static LProcessResult CompressChannel(LProcessInterface& job, const unsigned char* source, int width, int height,
                                          unsigned char* destination, int64_t& size, bool& abandon);

    const LImageBuffer& source;
    LOutputStreamByteArray& stream;
};

LProcessResult Process(LProcessInterface& job, LProcessPSDSave<LOutputStreamByteArray>& record);
