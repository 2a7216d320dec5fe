#pragma once

#include <cstddef>

// Where an encoder appends the file it writes.
class ImageByteSink {
public:
    // False when the bytes cannot be taken; the encoder then fails.
    virtual bool PutBytes(const void* data, size_t size) = 0;

protected:
    ~ImageByteSink() = default;
};
