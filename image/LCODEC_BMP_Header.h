#pragma once

#include <cstdint>

// The 14-byte file header in front of a ".bmp" file's DIB.
struct LCODEC_BMP_Header {
    static constexpr uint16_t kTypeBM = 0x4D42; // the bytes "BM"
    static constexpr uint32_t kBytes = 14;

    uint16_t type = 0;
    uint32_t fileSize = 0;
    uint32_t pixelDataOffset = 0; // from the first byte of this header
};
