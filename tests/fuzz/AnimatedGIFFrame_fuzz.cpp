// The animated GIF sink's block walk on arbitrary one-picture GIFs: it must
// end without reading past the data, and what it takes is self-consistent.
#include "LAnimatedGIFSink.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LAnimatedGIFFrame frame;
    if (frame.SetGIF(data, size)) {
        const unsigned char packed = frame.vImageDescriptor.at(9);
        if (frame.vScreenDescriptor.size() != 7 || frame.vColourTable.size() != 3 * (size_t(2) << (packed & 7)) ||
            frame.vImageData.size() < 2 || frame.vImageData.back() != 0)
            std::abort();
    }
    return 0;
}
