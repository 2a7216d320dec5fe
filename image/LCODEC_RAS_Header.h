#pragma once

#include <cstdint>

// The 32-byte Sun raster header: eight big-endian 32-bit values.
struct LCODEC_RAS_Header {
    static constexpr uint32_t kBytes = 32;
    static constexpr uint32_t kMagic = 0x59A66A95;

    static constexpr uint32_t kTypeOld = 0;
    static constexpr uint32_t kTypeStandard = 1;
    static constexpr uint32_t kTypeByteEncoded = 2;
    static constexpr uint32_t kTypeRGB = 3; // pixels stored red first

    static constexpr uint32_t kMapNone = 0;
    static constexpr uint32_t kMapEqualRGB = 1; // red, green and blue planes

    uint32_t magic = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;
    uint32_t length = 0;
    uint32_t type = 0;
    uint32_t mapType = 0;
    uint32_t mapLength = 0; // bytes
};
