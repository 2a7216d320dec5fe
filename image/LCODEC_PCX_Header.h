#pragma once

#include <cstdint>

// The fields of the 128-byte PCX header that the codec reads and writes.
struct LCODEC_PCX_Header {
    static constexpr uint32_t kBytes = 128;

    uint8_t manufacturer = 0;
    uint8_t version = 0;
    uint8_t encoding = 0; // 0: plain bytes; otherwise run-length encoded
    uint8_t bitsPerPixel = 0; // of one plane
    uint16_t xMin = 0;
    uint16_t yMin = 0;
    uint16_t xMax = 0;
    uint16_t yMax = 0;
    uint16_t resolutionX = 0; // dots per inch
    uint16_t resolutionY = 0;
    uint8_t planes = 0;
    uint16_t bytesPerLine = 0; // of one plane
};
