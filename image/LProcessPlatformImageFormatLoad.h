#pragma once

#include "LImageJob.h"
#include "LProcessPlatformImageLoad.h"

#include <cstdint>

// The load records of the library-decoded formats. Each runs the shared
// decode under its own status name and reports the decoded file's depth.
struct LProcessPlatformImageFormatLoad {
    LProcessPlatformImageFormatLoad(const LInputStreamBuffer& input, LImageBuffer& destination, int32_t formatHint,
                              int32_t codec)
        : decode{input, formatHint, codec, destination}
    {
    }

    int32_t depth = 0; // output: the decoded image's bits per pixel
    LProcessPlatformImageLoad<LInputStreamBuffer> decode;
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
struct LProcessJPEGLoad<LInputStreamBuffer> : LProcessPlatformImageFormatLoad {
    LProcessJPEGLoad(const LInputStreamBuffer& input, LImageBuffer& destination)
        : LProcessPlatformImageFormatLoad(input, destination, 1, LProcessPlatformImageLoad<LInputStreamBuffer>::kNoCodec)
    {
    }
};

template <>
struct LProcessPNGLoad<LInputStreamBuffer> : LProcessPlatformImageFormatLoad {
    LProcessPNGLoad(const LInputStreamBuffer& input, LImageBuffer& destination)
        : LProcessPlatformImageFormatLoad(input, destination, 2, LProcessPlatformImageLoad<LInputStreamBuffer>::kNoCodec)
    {
    }
};

template <>
struct LProcessTIFFLoad<LInputStreamBuffer> : LProcessPlatformImageFormatLoad {
    LProcessTIFFLoad(const LInputStreamBuffer& input, LImageBuffer& destination)
        : LProcessPlatformImageFormatLoad(input, destination, 0, LProcessPlatformImageLoad<LInputStreamBuffer>::kNoCodec)
    {
    }
};

template <>
struct LProcessJPEG2000Load<LInputStreamBuffer> : LProcessPlatformImageFormatLoad {
    LProcessJPEG2000Load(const LInputStreamBuffer& input, LImageBuffer& destination)
        : LProcessPlatformImageFormatLoad(input, destination, 1, LProcessPlatformImageLoad<LInputStreamBuffer>::kNoCodec)
    {
    }
};

// Camera RAW, told its codec number (1 or 10 to 22). On the main thread the
// decode runs on a worker while the main thread keeps dispatching events.
template <>
struct LProcessCamRAWLoad<LInputStreamBuffer> : LProcessPlatformImageFormatLoad {
    LProcessCamRAWLoad(const LInputStreamBuffer& input, LImageBuffer& destination, int32_t codec)
        : LProcessPlatformImageFormatLoad(input, destination, 0, codec)
    {
    }
};

LProcessResult Process(LProcessInterface& job, LProcessJPEGLoad<LInputStreamBuffer>& record);
LProcessResult Process(LProcessInterface& job, LProcessPNGLoad<LInputStreamBuffer>& record);
LProcessResult Process(LProcessInterface& job, LProcessTIFFLoad<LInputStreamBuffer>& record);
LProcessResult Process(LProcessInterface& job, LProcessJPEG2000Load<LInputStreamBuffer>& record);
LProcessResult Process(LProcessInterface& job, LProcessCamRAWLoad<LInputStreamBuffer>& record);
