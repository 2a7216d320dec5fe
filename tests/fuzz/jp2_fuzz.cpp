// The JPEG 2000 decoder (OpenJPEG behind the image library) on arbitrary bytes.
#include "ImageFuzzLoad.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzImageLoad<kImageCodecJPEG2000>(data, size);
}
