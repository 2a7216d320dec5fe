/*
 * Assigning a mask works out its bit positions once, so that Read can extract and scale a
 * component for each pixel value.
 */
#include "LCODEC_DIB_MaskCode.h"

#include <bit>

namespace {

// Lies above every real bit index, 0 to 31.
constexpr int kNoLowestBit = 33;

} // namespace

LCODEC_DIB_MaskCode& LCODEC_DIB_MaskCode::operator=(uint32_t mask)
{
    iMask = mask;
    iBits = std::popcount(mask);
    if (mask == 0) {
        iLowestBit = kNoLowestBit;
        iHighestBit = 0;
        bContiguous = true;
        return *this;
    }
    iLowestBit = std::countr_zero(mask);
    iHighestBit = 31 - std::countl_zero(mask);
    // Mask 0x7C00 spans bits 10 to 14, five places for five set bits, so it is one run; mask 0x5
    // spans three places with two bits.
    bContiguous = iHighestBit - iLowestBit + 1 == iBits;
    return *this;
}

uint8_t LCODEC_DIB_MaskCode::Read(uint32_t value) const
{
    if (iMask == 0)
        return 0;
    uint64_t x = 0;
    if (bContiguous) {
        x = (value & iMask) >> iLowestBit;
    } else {
        // Each set bit of the mask, lowest first, gives the next bit of x.
        int out = 0;
        for (int bit = iLowestBit; bit <= iHighestBit; ++bit) {
            if (iMask & (uint32_t(1) << bit)) {
                if (value & (uint32_t(1) << bit))
                    x |= uint64_t(1) << out;
                ++out;
            }
        }
    }
    const uint64_t largest = (uint64_t(1) << iBits) - 1;
    // Adding half of largest rounds to nearest: 16 under a five-bit mask gives (4080 + 15) / 31 =
    // 132.
    return uint8_t((x * 255 + largest / 2) / largest);
}
