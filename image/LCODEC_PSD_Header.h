#pragma once

#include <cstdint>

// The 26-byte header of a PSD file as held in memory: numbers converted from
// big-endian, the signature in file order.
struct LCODEC_PSD_Header {
    static constexpr uint8_t kSignature[4] = {'8', 'B', 'P', 'S'};
    static constexpr uint16_t kVersion = 1;
    static constexpr int kReservedBytes = 6;
    static constexpr int kHeaderBytes = 26;
    static constexpr uint32_t kLargestSide = 30000; // rows and columns of a version-1 file

    enum ColourMode : int32_t {
        kModeBitmap = 0,
        kModeGrayscale = 1,
        kModeIndexed = 2,
        kModeRGB = 3,
        kModeCMYK = 4,
    };
    enum Compression : uint16_t {
        kCompressionRaw = 0,
        kCompressionPackBits = 1,
    };

    uint8_t signature[4] = {};
    uint16_t version = 0;
    uint8_t reserved[kReservedBytes] = {};
    uint16_t channels = 0;
    uint32_t rows = 0;
    uint32_t columns = 0;
    uint16_t depth = 0;
    int32_t colourMode = 0;
};
