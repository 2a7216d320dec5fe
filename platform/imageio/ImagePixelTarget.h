#pragma once

#include <cstddef>
#include <cstdint>

// Where a decoder puts what it decodes: rows of straight (not premultiplied)
// blue, green, red, alpha bytes, top row first. The target also paces the
// decoder: it is told of every finished row and may ask it to stop.
class ImagePixelTarget {
public:
    // The decoded size is known: returns the top row and sets the bytes from
    // one row to the next, or returns null to refuse the image (too large,
    // no memory).
    virtual uint8_t* BeginImage(int32_t width, int32_t height, size_t& stride) = 0;
    // After each row, top to bottom; false asks the decoder to stop.
    virtual bool RowDone() = 0;
    // Asked during long library calls; true asks the decoder to stop.
    virtual bool ShouldStop() = 0;

protected:
    ~ImagePixelTarget() = default;
};

// What a decode comes to.
enum class ImageDecodeResult {
    kDone,
    kStopped,
    kFailed, // not this format, damaged, or refused
};
