#include "ImageCodecs.h"

#include "CameraRawDecoder.h"
#include "Jpeg2000Codec.h"
#include "JpegCodec.h"
#include "PngCodec.h"
#include "TiffCodec.h"

ImageDecodeResult ImageCodecs::Decode(ImageFileType type, const uint8_t* data, size_t size, uint64_t maxPixels,
                                      ImagePixelTarget& target, int32_t& bitsPerPixel)
{
    if (!data)
        return ImageDecodeResult::kFailed;
    switch (type) {
    case ImageFileType::kJPEG: return JpegCodec::Decode(data, size, maxPixels, target, bitsPerPixel);
    case ImageFileType::kPNG: return PngCodec::Decode(data, size, maxPixels, target, bitsPerPixel);
    case ImageFileType::kTIFF: return TiffCodec::Decode(data, size, maxPixels, target, bitsPerPixel);
    case ImageFileType::kJPEG2000: return Jpeg2000Codec::Decode(data, size, maxPixels, target, bitsPerPixel);
    case ImageFileType::kCameraRaw: return CameraRawDecoder::Decode(data, size, maxPixels, target, bitsPerPixel);
    }
    return ImageDecodeResult::kFailed;
}

bool ImageCodecs::Encode(ImageFileType type, const ImagePixels& image, int32_t quality, ImageByteSink& sink)
{
    if (!image.rows || image.width < 1 || image.height < 1)
        return false;
    switch (type) {
    case ImageFileType::kJPEG: return JpegCodec::Encode(image, quality, sink);
    case ImageFileType::kPNG: return PngCodec::Encode(image, sink);
    case ImageFileType::kTIFF: return TiffCodec::Encode(image, sink);
    case ImageFileType::kJPEG2000: return Jpeg2000Codec::Encode(image, quality, sink);
    case ImageFileType::kCameraRaw: return false;
    }
    return false;
}
