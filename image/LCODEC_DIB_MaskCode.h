#pragma once

#include <cstdint>

// Turns the bits of a pixel value under one colour mask into an 8-bit
// component: the masked bits (contiguous or not) form an n-bit number that
// is scaled to 0..255 with rounding.
class LCODEC_DIB_MaskCode {
public:
    LCODEC_DIB_MaskCode& operator=(uint32_t mask);

    bool Exists() const { return iMask != 0; }
    uint8_t Read(uint32_t value) const;

    int GetLowestBit() const { return iLowestBit; }
    int GetHighestBit() const { return iHighestBit; }

private:
    int iLowestBit = 0;
    int iHighestBit = 0;
    uint32_t iMask = 0;
    int iBits = 0;           // set bits of the mask
    bool bContiguous = true; // the set bits form one run
};
