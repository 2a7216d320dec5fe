#pragma once

#include "LImageBuffer.h"
#include "LImageJob.h"
#include "LInputStreamBuffer.h"

#include <cstdint>

template <class Stream>
class LProcessPNMLoad;

// The PNM reader's job record: reads bitmaps, grey maps and pixel maps
// ("P1" to "P6", any maxval up to 65535) into a B8G8R8 buffer.
template <>
class LProcessPNMLoad<LInputStreamBuffer> {
public:
    LProcessPNMLoad(const LInputStreamBuffer& input, LImageBuffer& destination)
        : stream(input), buffer(destination)
    {
    }

    // Skips a run of bytes of 0x20 or below and "#" comments up to their
    // line feed; false when the data ends inside a comment.
    bool SkipWhitespaceOrComment();

    // The pixel readers, one per type and sample width; each returns 0, 1
    // (stopped) or 2 (bad or missing data).
    LProcessResult ReadPixelsPBMASCII(LProcessInterface& job, LImageBuffer& destination);
    LProcessResult ReadPixelsPGMASCII(LProcessInterface& job, LImageBuffer& destination, int32_t maxval);
    LProcessResult ReadPixelsPPMASCII(LProcessInterface& job, LImageBuffer& destination, int32_t maxval);
    LProcessResult ReadPixelsPBMRaw(LProcessInterface& job, LImageBuffer& destination);
    LProcessResult ReadPixelsPGMRaw8bpp(LProcessInterface& job, LImageBuffer& destination, int32_t maxval);
    LProcessResult ReadPixelsPGMRaw16bpp(LProcessInterface& job, LImageBuffer& destination, int32_t maxval);
    LProcessResult ReadPixelsPPMRaw24bpp(LProcessInterface& job, LImageBuffer& destination, int32_t maxval);
    LProcessResult ReadPixelsPPMRaw48bpp(LProcessInterface& job, LImageBuffer& destination, int32_t maxval);

    LInputStreamBuffer stream;
    LImageBuffer& buffer;
    int32_t sourceBitsPerPixel = 0; // output: 1, 8, 16, 24 or 48

private:
    friend LProcessResult Process(LProcessInterface& job, LProcessPNMLoad<LInputStreamBuffer>& record);

    struct Header {
        int magicDigit = 0;
        int32_t width = 0;
        int32_t height = 0;
        int32_t maxval = 1;
    };

    bool ReadHeader(Header& header);
    // One or more decimal digits, refused above `limit`.
    bool ReadHeaderNumber(int32_t limit, int32_t& value);
    // One or more decimal digits of an ASCII sample, clamped to maxval.
    bool ReadSample(int32_t maxval, uint32_t& sample);
    // Whether the data left can hold the pixels the header promises.
    bool DataCanHoldPixels(const Header& header) const;
    // The loop every reader but the raw bitmap shares: `read` gives one pixel
    // or false on bad or missing data; ASCII pixels are separated by blanks or
    // comments, which may end the data only after the last pixel.
    template <class ReadPixel>
    LProcessResult ReadPixelLoop(LProcessInterface& job, LImageBuffer& destination, bool separated, ReadPixel read);
};

LProcessResult Process(LProcessInterface& job, LProcessPNMLoad<LInputStreamBuffer>& record);
