#pragma once

#include "ImageByteSink.h"
#include "ImageFileType.h"
#include "ImagePixelTarget.h"
#include "ImagePixels.h"

#include <cstddef>
#include <cstdint>

// The image files the platform's libraries read and write: JPEG
// (libjpeg-turbo), PNG (libpng), TIFF (libtiff), JPEG 2000 (OpenJPEG) and
// camera RAW (LibRaw, read only). Every decoder refuses images of more than
// `maxPixels` pixels before it allocates for them, and each library runs
// under its own memory limit.
class ImageCodecs {
public:
    // The most memory one decode may ask a library for.
    static constexpr uint64_t kMaxLibraryMemoryBytes = uint64_t(1) << 30;

    // Decodes the file in (data, size). On success `bitsPerPixel` is the
    // depth of the image as the file stored it (samples x bits per sample).
    static ImageDecodeResult Decode(ImageFileType type, const uint8_t* data, size_t size, uint64_t maxPixels,
                                    ImagePixelTarget& target, int32_t& bitsPerPixel);

    // Encodes the image. quality 0..100 for the lossy formats, -1 for none;
    // JPEG 2000 at quality 100 (or -1) is lossless. Camera RAW is not written.
    static bool Encode(ImageFileType type, const ImagePixels& image, int32_t quality, ImageByteSink& sink);
};
