#pragma once

#include "LImageBuffer.h"
#include "LImageJob.h"
#include "LOutputStreamByteArray.h"

#include <cstdint>

template <class Stream>
class LProcessWBMPSave;

// The WBMP writer's job record: any buffer the pixel iterator reads, as a
// type 0 file, its colours dithered to black and white. The dither draws
// from a generator of its own with a fixed seed, so the same image always
// gives the same file.
template <>
class LProcessWBMPSave<LOutputStreamByteArray> {
public:
    static constexpr uint32_t kDitherSeed = 1;

    LProcessWBMPSave(const LImageBuffer& image, LOutputStreamByteArray& output)
        : source(image), stream(output)
    {
    }

    // Values up to 2^28 - 1 (higher bits are not written); 0, or 2 when the
    // stream cannot grow.
    LProcessResult WriteMultiByteInteger(uint32_t value);

    const LImageBuffer& source;
    LOutputStreamByteArray& stream;
};

LProcessResult Process(LProcessInterface& job, LProcessWBMPSave<LOutputStreamByteArray>& record);
