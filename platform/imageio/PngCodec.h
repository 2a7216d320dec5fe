#pragma once

#include "ImageByteSink.h"
#include "ImagePixelTarget.h"
#include "ImagePixels.h"

#include <cstddef>
#include <cstdint>

// PNG files through libpng: every colour type and depth is read (16-bit
// samples keep their high byte); 8-bit RGB or RGBA is written.
class PngCodec {
public:
    static ImageDecodeResult Decode(const uint8_t* data, size_t size, uint64_t maxPixels, ImagePixelTarget& target,
                                    int32_t& bitsPerPixel);
    static bool Encode(const ImagePixels& image, ImageByteSink& sink);
};
