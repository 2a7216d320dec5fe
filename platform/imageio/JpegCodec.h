#pragma once

#include "ImageByteSink.h"
#include "ImagePixelTarget.h"
#include "ImagePixels.h"

#include <cstddef>
#include <cstdint>

// JPEG files through libjpeg-turbo: grey, YCbCr, RGB and (Adobe) CMYK are
// read; colour is written, with the alpha dropped.
class JpegCodec {
public:
    static ImageDecodeResult Decode(const uint8_t* data, size_t size, uint64_t maxPixels, ImagePixelTarget& target,
                                    int32_t& bitsPerPixel);
    // quality 0..100; -1 takes the library's default.
    static bool Encode(const ImagePixels& image, int32_t quality, ImageByteSink& sink);
};
