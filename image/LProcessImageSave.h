#pragma once

#include "LImageBuffer.h"
#include "LImageEncodeSettings.h"
#include "LImageJob.h"
#include "LOutputStreamByteArray.h"

#include <cstdint>

template <class Stream>
struct LProcessImageSave;

// The save dispatch's job record: runs the save job of `codec` on `source`
// with the settings it takes, writing into the stream.
template <>
struct LProcessImageSave<LOutputStreamByteArray> {
    const LImageBuffer& source;
    int32_t codec;
    LImageEncodeSettings settings;
    LOutputStreamByteArray& stream;
};

// The codec's result; a failing codec sets "The image could not be saved".
LProcessResult Process(LProcessInterface& job, LProcessImageSave<LOutputStreamByteArray>& record);
