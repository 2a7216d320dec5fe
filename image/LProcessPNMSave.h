#pragma once

#include "LImageBuffer.h"
#include "LImageJob.h"
#include "LOutputStreamByteArray.h"

#include <cstdint>

template <class Stream>
class LProcessPNMSave;

// The PNM writer's job record: writes the one type `kind` names (0 to 5 for
// "P1" to "P6") with 8-bit samples; bitmaps and grey maps from a grey copy
// of the source, bitmaps black where the grey is below `threshold`.
template <>
class LProcessPNMSave<LOutputStreamByteArray> {
public:
    LProcessPNMSave(const LImageBuffer& image, int32_t pnmKind, int32_t pnmThreshold, LOutputStreamByteArray& output)
        : source(image), kind(pnmKind), threshold(pnmThreshold), stream(output)
    {
    }

    const LImageBuffer& source;
    int32_t kind;
    int32_t threshold;
    LOutputStreamByteArray& stream;
};

LProcessResult Process(LProcessInterface& job, LProcessPNMSave<LOutputStreamByteArray>& record);
