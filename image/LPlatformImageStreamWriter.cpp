/*
 * Joins the platform's image encoders to an output byte stream. SaveImageRefToStream wraps the
 * stream in a StreamSink for the length of one Encode call; the encoder hands its bytes to
 * PutBytes, which passes them through _PutBytes to the stream.
 */
#include "LPlatformImageStreamWriter.h"

#include "ImageByteSink.h"
#include "ImageCodecs.h"

#include <limits>

namespace {

// The encoders' byte sink over the output stream.
class StreamSink : public ImageByteSink {
public:
    explicit StreamSink(LOutputStreamByteArray& stream)
        : mStream(stream)
    {
    }
    bool PutBytes(const void* data, size_t size) override
    {
        return LPlatformImageStreamWriter::_PutBytes(mStream, data, size) == size;
    }

private:
    LOutputStreamByteArray& mStream;
};

} // namespace

template <>
size_t LPlatformImageStreamWriter::_PutBytes<LOutputStreamByteArray>(LOutputStreamByteArray& stream, const void* bytes,
                                                                  size_t count)
{
    // WriteBytes is given a 32-bit count, so a larger one is refused here; the cast would cut
    // 4294967297 down to 1.
    if (count > std::numeric_limits<uint32_t>::max() || !stream.WriteBytes(bytes, uint32_t(count)))
        return 0;
    return count;
}

template <>
bool LPlatformImageStreamWriter::SaveImageRefToStream<LOutputStreamByteArray>(const ImagePixels& image,
                                                                          LOutputStreamByteArray& stream,
                                                                          ImageFileType type, int32_t quality) const
{
    StreamSink sink(stream);
    return ImageCodecs::Encode(type, image, quality, sink);
}
