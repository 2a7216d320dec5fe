// The AVI header probe on arbitrary bytes: no read outside the input, no
// endless walk, and a handler only when a video stream header was read.
#include "LAviFormat.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LAviFormat format;
    LGetAviFormatFromBytes(format, data, size);
    if (format.handler != 0xFFFFFFFFu && size < 88)
        std::abort(); // a video stream header cannot be that close to the start
    return 0;
}
