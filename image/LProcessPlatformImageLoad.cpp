/*
 * Decodes an image by passing the stream's whole content to library codecs, which deliver their
 * pixels to the record's buffer through a pixel target. Process rewinds the stream, settles the
 * file type and then decodes, so an earlier read position does not matter. A stop can surface
 * before the decode, through the target or as the decode's result, and each way gives
 * kProcessStopped.
 */
#include "LProcessPlatformImageLoad.h"

#include "ImageCodecs.h"
#include "LImageBufferPixelTarget.h"
#include "LImageCodec.h"

#include <cstring>

namespace {

bool IsCameraRawCodec(int32_t codec)
{
    return codec == kImageCodecRAW || (codec >= kImageCodecRAWFirst && codec <= kImageCodecRAWLast);
}

bool StartsWith(const uint8_t* data, uint64_t size, const void* magic, size_t magicBytes)
{
    // The size test comes first, so memcmp does not read past the end of a short file.
    return size >= magicBytes && std::memcmp(data, magic, magicBytes) == 0;
}

// The kind of file the bytes hold, as the platform's image sources tell it.
bool RecogniseFile(const uint8_t* data, uint64_t size, ImageFileType& type)
{
    static constexpr uint8_t kJPEG[] = {0xFF, 0xD8, 0xFF};
    static constexpr uint8_t kPNG[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    static constexpr uint8_t kTIFFLittle[] = {'I', 'I', 42, 0};
    static constexpr uint8_t kTIFFBig[] = {'M', 'M', 0, 42};
    static constexpr uint8_t kJP2[] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' '};
    static constexpr uint8_t kCodestream[] = {0xFF, 0x4F, 0xFF, 0x51};
    if (StartsWith(data, size, kJPEG, sizeof kJPEG))
        type = ImageFileType::kJPEG;
    else if (StartsWith(data, size, kPNG, sizeof kPNG))
        type = ImageFileType::kPNG;
    else if (StartsWith(data, size, kTIFFLittle, sizeof kTIFFLittle) || StartsWith(data, size, kTIFFBig, sizeof kTIFFBig))
        type = ImageFileType::kTIFF;
    else if (StartsWith(data, size, kJP2, sizeof kJP2) || StartsWith(data, size, kCodestream, sizeof kCodestream))
        type = ImageFileType::kJPEG2000;
    else
        return false;
    return true;
}

} // namespace

LProcessResult Process(LProcessInterface& job, LProcessPlatformImageLoad<LInputStreamBuffer>& record)
{
    if (job.IsToStop())
        return kProcessStopped;
    // Cleared after the early stop test: a job stopped there keeps the old value, while a failed
    // decode leaves 0.
    record.bitsPerPixel = 0;
    LInputStreamBuffer& stream = record.stream;
    stream.SetPosition(0);
    const uint64_t size = stream.GetRemaining();
    const uint8_t* data = size ? stream.Peek() : nullptr;
    ImageFileType type = ImageFileType::kCameraRaw;
    // A camera RAW codec short-circuits the recognition, so type keeps its kCameraRaw start value.
    if (!data || size > SIZE_MAX || (!IsCameraRawCodec(record.codec) && !RecogniseFile(data, size, type)))
        return kProcessFailed;

    LImageBufferPixelTarget target(job, record.buffer);
    int32_t bitsPerPixel = 0;
    const ImageDecodeResult result = ImageCodecs::Decode(type, data, size_t(size), LImagePixelCap(), target, bitsPerPixel);
    // Asked before the result is looked at, so a stop is not reported as a failure.
    if (target.WasStopped())
        return kProcessStopped;
    if (result != ImageDecodeResult::kDone)
        return result == ImageDecodeResult::kStopped ? kProcessStopped : kProcessFailed;
    record.bitsPerPixel = bitsPerPixel;
    return kProcessDone;
}
