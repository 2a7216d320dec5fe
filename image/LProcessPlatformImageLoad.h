#pragma once

#include "LImageBuffer.h"
#include "LImageJob.h"
#include "LInputStreamBuffer.h"

#include <cstdint>

template <class Stream>
struct LProcessPlatformImageLoad;

// The decode record that every library-decoded format shares: the file's
// kind is recognised from its bytes (JPEG, PNG, TIFF, JPEG 2000), except for
// camera RAW, which the codec word names. The buffer becomes B8G8R8A8 with
// straight alpha, top row first.
template <>
struct LProcessPlatformImageLoad<LInputStreamBuffer> {
    static constexpr int32_t kNoCodec = -1;

    LInputStreamBuffer stream;
    int32_t formatHint = 0;     // not read by the decode
    int32_t codec = kNoCodec;   // a camera RAW codec number, else -1
    LImageBuffer& buffer;
    int32_t bitsPerPixel = 0;   // output: the file's depth, 0 until decoded
};

// 0 decoded, 1 stopped (before decoding, the buffer untouched), 2 not an
// image the libraries read.
LProcessResult Process(LProcessInterface& job, LProcessPlatformImageLoad<LInputStreamBuffer>& record);
