#pragma once

#include "ImagePixels.h"
#include "LImageBuffer.h"

#include <memory>

// A buffer as the platform's encoders and images take it: rows of blue,
// green, red, alpha bytes with straight alpha, top row first. A top-down
// B8G8R8A8 buffer is used in place; a bottom-up one, B8G8R8 and B5G5R5X1
// (widened, opaque) are copied into a block of its own.
class LImageBufferPixels {
public:
    // False for an empty buffer or another pixel format.
    bool Make(const LImageBuffer& buffer, bool skipAlpha);

    const ImagePixels& Get() const { return mPixels; }

private:
    ImagePixels mPixels;
    std::unique_ptr<uint8_t[]> mBlock;
};
