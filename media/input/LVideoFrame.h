#pragma once
// One picture of a video stream: an image buffer that owns its pixel store
// (a heap block, or a decoder's picture held without a copy), a time stamp
// in milliseconds and an auxiliary value that whole-frame copies carry.

#include "LImageBuffer.h"

#include <cstdint>

struct LVideoFrame {
    LImageBuffer image;
    int32_t timeMs = 0;
    int32_t auxiliary = 0;

    // A store, a code, a positive size, a stride, and for the planar 4:2:0
    // codes both chroma strides.
    bool IsValid() const { return image.IsValid(); }
    void Reset()
    {
        image.Reset();
        timeMs = 0;
        auxiliary = 0;
    }
};
