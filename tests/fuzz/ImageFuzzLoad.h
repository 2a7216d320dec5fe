#pragma once
// A lossy format's reader on arbitrary bytes: it must never crash, read or
// write out of bounds, or allocate past the pixel cap; what it accepts is a
// valid buffer.

#include "LImageCodec.h"
#include "LProcessImageLoad.h"

#include <cstddef>
#include <cstdint>

template <int32_t kCodec>
int FuzzImageLoad(const uint8_t* data, size_t size)
{
    // Images up to four megapixels: a larger one decodes for seconds under
    // the fuzzer's instrumentation, and its code paths are those of a small one.
    LImageSetThreadPixelCap(uint64_t(1) << 22);
    LImageBuffer image;
    LProcessImageLoad<LInputStreamBuffer> record{LInputStreamBuffer(data, size), kCodec, image};
    LProcessInterfaceVoid job;
    if (Process(job, record) != kProcessDone)
        return 0;
    if (!image.IsValid() || image.GetCode() != kPixelFormatB8G8R8A8 || record.depth <= 0 ||
        !LImageSizeWithinPixelCap(image.GetWidth(), image.GetHeight()))
        __builtin_trap();
    return 0;
}
