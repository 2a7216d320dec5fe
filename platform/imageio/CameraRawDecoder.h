#pragma once

#include "ImagePixelTarget.h"

#include <cstddef>
#include <cstdint>

// Camera RAW files (DNG and the cameras' own formats) through LibRaw,
// developed to 8-bit RGB with the camera's white balance. Long steps ask the
// target whether to stop.
class CameraRawDecoder {
public:
    static ImageDecodeResult Decode(const uint8_t* data, size_t size, uint64_t maxPixels, ImagePixelTarget& target,
                                    int32_t& bitsPerPixel);
};
