#pragma once

#include <cstdint>

// A DIB header in either form (12-byte core or the longer forms), with the
// fields the core form lacks filled in.
struct LCODEC_DIB_Header {
    static constexpr uint32_t kCoreBytes = 12;
    static constexpr uint32_t kInfoBytes = 40;   // the header the writer writes
    static constexpr uint32_t kRGBMaskBytes = 52; // with red, green and blue masks
    static constexpr uint32_t kMaskBytes = 56;    // with the alpha mask too

    static constexpr uint32_t kCompressionNone = 0;
    static constexpr uint32_t kCompressionRLE8 = 1;
    static constexpr uint32_t kCompressionRLE4 = 2;
    static constexpr uint32_t kCompressionBitFields = 3;

    uint32_t headerSize = 0;
    int32_t width = 0;
    int32_t height = 0; // negative: rows stored top row first
    uint16_t planes = 0;
    uint16_t bitsPerPixel = 0;
    uint32_t compression = 0;
    uint32_t imageSize = 0;
    int32_t resolutionX = 0; // pixels per metre
    int32_t resolutionY = 0;
    uint32_t coloursUsed = 0;
    uint32_t importantColours = 0;
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
    uint32_t alphaMask = 0;
};
