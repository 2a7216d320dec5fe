/*
 * Holds the TGA header fields with the constants that take its type and descriptor bytes apart.
 */
#pragma once

#include <cstdint>

// The 18-byte TGA header.
struct LCODEC_TGA_Header {
    // The size in the file; alignment padding can make the struct larger, so the header cannot
    // simply be copied over it.
    static constexpr uint32_t kBytes = 18;

    static constexpr uint8_t kTypeColourMapped = 1;
    static constexpr uint8_t kTypeTrueColour = 2;
    static constexpr uint8_t kTypeGrey = 3;
    static constexpr uint8_t kTypeRunLengthBit = 8;
    // Type 10 splits into form 10 & 7 = 2, true colour, plus the run-length bit 8.
    static constexpr uint8_t kTypeFormMask = 7;
    static constexpr uint8_t kFirstRefusedType = 16;

    static constexpr uint8_t kAlphaBitsMask = 0x0F;
    static constexpr uint8_t kRightToLeft = 0x10;
    static constexpr uint8_t kTopToBottom = 0x20;

    uint8_t idLength = 0;
    uint8_t colourMapType = 0;
    uint8_t imageType = 0;
    uint16_t colourMapFirstEntry = 0;
    uint16_t colourMapLength = 0;
    uint8_t colourMapEntrySize = 0; // bits
    uint16_t xOrigin = 0;
    uint16_t yOrigin = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t pixelDepth = 0;
    uint8_t imageDescriptor = 0;
};
