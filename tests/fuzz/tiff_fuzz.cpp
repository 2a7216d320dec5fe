// The TIFF decoder (libtiff behind the image library) on arbitrary bytes,
// written back and read again.
#include "ImageFuzzRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzImageRoundTrip<LImage::kEncodingTIFF>(data, size);
}
