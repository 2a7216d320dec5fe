#pragma once
// The timing fields of a Flash file's header: frame rate (8.8 fixed point,
// 0 counts as 25) and frame count. Compressed files ("CWS" zlib, "ZWS"
// LZMA) hold these fields inside the compressed body: their timing is not
// read (hasTiming false), never taken from compressed bytes.

#include <cstddef>
#include <cstdint>

struct LSwfHeader {
    bool compressed = false;
    bool hasTiming = false;
    double framesPerSecond = 0;
    uint32_t frameCount = 0;
};

// False when the bytes are not a Flash header.
bool LParseSwfHeader(LSwfHeader& header, const uint8_t* data, size_t size);
bool LReadSwfHeader(LSwfHeader& header, const char* path);
