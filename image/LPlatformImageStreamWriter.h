#pragma once

#include "ImageFileType.h"
#include "ImagePixels.h"
#include "LOutputStreamByteArray.h"

#include <cstddef>
#include <cstdint>

// Writes an image through the platform's encoders into an output stream.
class LPlatformImageStreamWriter {
public:
    static constexpr int32_t kNoQuality = -1;

    // quality 0..100, or kNoQuality; false when the encoder fails or the
    // stream cannot grow.
    template <class Stream>
    bool SaveImageRefToStream(const ImagePixels& image, Stream& stream, ImageFileType type, int32_t quality) const;

    // The encoder's write callback: appends at the stream's position; the
    // count taken, 0 when the stream cannot grow.
    template <class Stream>
    static size_t _PutBytes(Stream& stream, const void* bytes, size_t count);
};

template <>
bool LPlatformImageStreamWriter::SaveImageRefToStream<LOutputStreamByteArray>(const ImagePixels& image,
                                                                          LOutputStreamByteArray& stream,
                                                                          ImageFileType type, int32_t quality) const;
template <>
size_t LPlatformImageStreamWriter::_PutBytes<LOutputStreamByteArray>(LOutputStreamByteArray& stream, const void* bytes,
                                                                  size_t count);
