// The Flash header parse on arbitrary bytes: no read outside the input, and
// never timing from a compressed file.
#include "LSwfHeader.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LSwfHeader header;
    LParseSwfHeader(header, data, size);
    if (header.compressed && header.hasTiming)
        std::abort();
    if (header.hasTiming && !(header.framesPerSecond > 0))
        std::abort();
    return 0;
}
