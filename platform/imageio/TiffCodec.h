#pragma once

#include "ImageByteSink.h"
#include "ImagePixelTarget.h"
#include "ImagePixels.h"

#include <cstddef>
#include <cstdint>

// TIFF files through libtiff, the first image of a file. 8-bit RGB and RGBA
// strips are copied as they are; every other kind goes through libtiff's
// RGBA reader. Written as 8-bit RGB or RGBA with unassociated alpha,
// deflate-compressed.
class TiffCodec {
public:
    static ImageDecodeResult Decode(const uint8_t* data, size_t size, uint64_t maxPixels, ImagePixelTarget& target,
                                    int32_t& bitsPerPixel);
    static bool Encode(const ImagePixels& image, ImageByteSink& sink);
};
