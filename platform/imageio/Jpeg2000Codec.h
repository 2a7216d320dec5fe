#pragma once

#include "ImageByteSink.h"
#include "ImagePixelTarget.h"
#include "ImagePixels.h"

#include <cstddef>
#include <cstdint>

// JPEG 2000 through OpenJPEG: JP2 files and bare codestreams with one to
// four components (grey, grey and alpha, RGB, RGBA) are read; JP2 files are
// written, losslessly (reversible 5/3 wavelet) at quality 100 or -1, else
// lossy at a compression ratio that grows as the quality falls.
class Jpeg2000Codec {
public:
    static ImageDecodeResult Decode(const uint8_t* data, size_t size, uint64_t maxPixels, ImagePixelTarget& target,
                                    int32_t& bitsPerPixel);
    static bool Encode(const ImagePixels& image, int32_t quality, ImageByteSink& sink);
};
