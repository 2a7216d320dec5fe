#pragma once

#include "LImageJob.h"
#include "LProcessCGImageLoad.h"

#include <cstdint>

// The load records of the library-decoded formats. Each runs the shared
// decode under its own status name and reports the decoded file's depth.
struct LProcessCGImageFormatLoad {
    LProcessCGImageFormatLoad(const LInputStreamBuffer& input, LImageBuffer& destination, int32_t formatHint,
                              int32_t codec)
        : decode{input, formatHint, codec, destination}
    {
    }

    int32_t depth = 0; // output: the decoded image's bits per pixel
    LProcessCGImageLoad<LInputStreamBuffer> decode;
};

template <class Stream>
struct LProcessJPEGLoad;
template <class Stream>
struct LProcessPNGLoad;
template <class Stream>
struct LProcessTIFFLoad;
template <class Stream>
struct LProcessJPEG2000Load;
template <class Stream>
struct LProcessCamRAWLoad;

template <>
struct LProcessJPEGLoad<LInputStreamBuffer> : LProcessCGImageFormatLoad {
    LProcessJPEGLoad(const LInputStreamBuffer& input, LImageBuffer& destination)
        : LProcessCGImageFormatLoad(input, destination, 1, LProcessCGImageLoad<LInputStreamBuffer>::kNoCodec)
    {
    }
};

template <>
struct LProcessPNGLoad<LInputStreamBuffer> : LProcessCGImageFormatLoad {
    LProcessPNGLoad(const LInputStreamBuffer& input, LImageBuffer& destination)
        : LProcessCGImageFormatLoad(input, destination, 2, LProcessCGImageLoad<LInputStreamBuffer>::kNoCodec)
    {
    }
};

template <>
struct LProcessTIFFLoad<LInputStreamBuffer> : LProcessCGImageFormatLoad {
    LProcessTIFFLoad(const LInputStreamBuffer& input, LImageBuffer& destination)
        : LProcessCGImageFormatLoad(input, destination, 0, LProcessCGImageLoad<LInputStreamBuffer>::kNoCodec)
    {
    }
};

template <>
struct LProcessJPEG2000Load<LInputStreamBuffer> : LProcessCGImageFormatLoad {
    LProcessJPEG2000Load(const LInputStreamBuffer& input, LImageBuffer& destination)
        : LProcessCGImageFormatLoad(input, destination, 1, LProcessCGImageLoad<LInputStreamBuffer>::kNoCodec)
    {
    }
};

// Camera RAW, told its codec number (1 or 10 to 22). On the main thread the
// decode runs on a worker while the main thread keeps dispatching events.
template <>
struct LProcessCamRAWLoad<LInputStreamBuffer> : LProcessCGImageFormatLoad {
    LProcessCamRAWLoad(const LInputStreamBuffer& input, LImageBuffer& destination, int32_t codec)
        : LProcessCGImageFormatLoad(input, destination, 0, codec)
    {
    }
};

LProcessResult Process(LProcessInterface& job, LProcessJPEGLoad<LInputStreamBuffer>& record);
LProcessResult Process(LProcessInterface& job, LProcessPNGLoad<LInputStreamBuffer>& record);
LProcessResult Process(LProcessInterface& job, LProcessTIFFLoad<LInputStreamBuffer>& record);
LProcessResult Process(LProcessInterface& job, LProcessJPEG2000Load<LInputStreamBuffer>& record);
LProcessResult Process(LProcessInterface& job, LProcessCamRAWLoad<LInputStreamBuffer>& record);
