#pragma once
// The image readers on arbitrary bytes: they must never crash, read or write
// out of bounds, or allocate for pixels the input cannot hold; whatever one
// accepts must survive writing it out and reading it back unchanged.

#include "LImage.h"
#include "LImageCodec.h"
#include "LImageConstIterator.h"

#include <cstddef>
#include <cstdint>

namespace {

// What the writer keeps of a pixel read: every byte, or the colour alone.
uint32_t Kept(LPixelColour c, bool alpha)
{
    return alpha ? c.ToARGB() : c.ToARGB() & 0xFFFFFF;
}

} // namespace

// One fuzz input through the reader of kEncoding and back through its writer.
template <int32_t kEncoding>
int FuzzImageRoundTrip(const uint8_t* data, size_t size)
{
    // Images up to four megapixels: a larger one decodes for seconds under
    // the fuzzer's instrumentation, and its code paths are those of a small one.
    LImageSetThreadPixelCap(uint64_t(1) << 22);
    LImageBuffer image;
    if (LImage::Load(image, data, size, kEncoding) == 0)
        return 0;
    if (!image.IsValid() || (image.GetCode() != kPixelFormatB8G8R8 && image.GetCode() != kPixelFormatB8G8R8A8))
        __builtin_trap();

    const bool alpha = image.GetCode() == kPixelFormatB8G8R8A8 && kEncoding != LImage::kEncodingRAS;
    LImageEncodeSettings settings;
    settings.bmp.SetPixelFormat(alpha ? 1 : 0);
    LSizedArray<unsigned char> file;
    LImage::Save(image, file, kEncoding, settings);
    LImageBuffer again;
    if (LImage::Load(again, file.GetData(), file.GetLength(), kEncoding) == 0)
        __builtin_trap();
    if (again.GetWidth() != image.GetWidth() || again.GetHeight() != image.GetHeight())
        __builtin_trap();
    LImageConstIterator a(image, kScanRowsTopDown);
    for (LImageConstIterator b(again, kScanRowsTopDown); a.IsOnPixel() && b.IsOnPixel(); ++a, ++b) {
        if (Kept(a.Read(), alpha) != Kept(b.Read(), alpha))
            __builtin_trap();
    }
    return 0;
}
