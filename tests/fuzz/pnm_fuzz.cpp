// The PNM reader on arbitrary bytes: it must never crash, read or write out
// of bounds, or allocate for pixels the input cannot hold; whatever it
// accepts must survive writing it out and reading it back unchanged.

#include "LImage.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LImageBuffer image;
    if (LImage::Load(image, data, size, LImage::kEncodingPNM) == 0)
        return 0;
    if (!image.IsValid() || image.GetCode() != kPixelFormatB8G8R8)
        __builtin_trap();

    LSizedArray<unsigned char> file;
    LImage::Save(image, file, LImage::kEncodingPNM); // raw pixel map
    LImageBuffer again;
    if (LImage::Load(again, file.GetData(), file.GetLength(), LImage::kEncodingPNM) != 24)
        __builtin_trap();
    if (again.GetWidth() != image.GetWidth() || again.GetHeight() != image.GetHeight())
        __builtin_trap();
    const size_t rowBytes = size_t(image.GetWidth()) * 3;
    for (int32_t row = 0; row < image.GetHeight(); ++row) {
        if (std::memcmp(again.GetScreenRow(row), image.GetScreenRow(row), rowBytes) != 0)
            __builtin_trap();
    }
    return 0;
}
