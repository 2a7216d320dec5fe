#pragma once

#include "LImageBuffer.h"
#include "LImageJob.h"
#include "LInputStreamBuffer.h"

#include <cstdint>

template <class Stream>
struct LProcessImageLoad;

// The load dispatch's job record: runs the load job of `codec` over the
// stream into `buffer`; `depth` is the source's depth as the codec reports it.
template <>
struct LProcessImageLoad<LInputStreamBuffer> {
    LInputStreamBuffer stream;
    int32_t codec;
    LImageBuffer& buffer;
    int32_t depth = 0;
};

// 0 with a valid buffer, 1 when stopped, 2 otherwise; a failing codec or a
// buffer left without pixels sets "The image could not be loaded.".
LProcessResult Process(LProcessInterface& job, LProcessImageLoad<LInputStreamBuffer>& record);
