/*
 * Replaces the colour of one pixel in place by its weighted grey level. The 8-bit formats work on
 * their bytes directly; the 16-bit ones load a little-endian word, widen its fields to 8 bits so
 * that the same Grey applies, and cut the level back to each field's width.
 */
#include "LImageProcessBlackAndWhite.h"

namespace {

// Fields widened to 8 bits by repeating their top bits below them.
uint32_t Widen5(uint32_t v)
{
    // Repeating the top bits makes the range reach both ends: 31 becomes 248 | 7 = 255, and 0
    // stays 0.
    return (v << 3) | (v >> 2);
}
uint32_t Widen6(uint32_t v)
{
    return (v << 2) | (v >> 4);
}

uint16_t LoadWord(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}
void StoreWord(uint8_t* p, uint32_t w)
{
    p[0] = uint8_t(w);
    p[1] = uint8_t(w >> 8);
}

// The grey of a 5-5-5 word, as its 15 colour bits.
uint32_t Grey555(uint16_t w)
{
    const uint32_t grey = LImageProcessBlackAndWhite::Grey(uint8_t(Widen5((w >> 10) & 0x1F)),
                                                           uint8_t(Widen5((w >> 5) & 0x1F)), uint8_t(Widen5(w & 0x1F)));
    return (grey >> 3) << 10 | (grey >> 3) << 5 | (grey >> 3);
}

} // namespace

void LImageProcessBlackAndWhite::Process(LPFB8G8R8A8, uint8_t* p) const
{
    p[0] = p[1] = p[2] = Grey(p[2], p[1], p[0]);
}

void LImageProcessBlackAndWhite::Process(LPFB8G8R8, uint8_t* p) const
{
    p[0] = p[1] = p[2] = Grey(p[2], p[1], p[0]);
}

void LImageProcessBlackAndWhite::Process(LPFB5G6R5, uint8_t* p) const
{
    const uint16_t w = LoadWord(p);
    const uint32_t grey =
        Grey(uint8_t(Widen5((w >> 11) & 0x1F)), uint8_t(Widen6((w >> 5) & 0x3F)), uint8_t(Widen5(w & 0x1F)));
    // Green keeps one bit more than the others: level 200 is stored as 25, 50, 25.
    StoreWord(p, (grey >> 3) << 11 | (grey >> 2) << 5 | (grey >> 3));
}

void LImageProcessBlackAndWhite::Process(LPFB5G5R5A1, uint8_t* p) const
{
    // The alpha variant comes out opaque.
    StoreWord(p, Grey555(LoadWord(p)) | 0x8000u);
}

void LImageProcessBlackAndWhite::Process(LPFB5G5R5X1, uint8_t* p) const
{
    const uint16_t w = LoadWord(p);
    // Bit 15 is carried over from the source word.
    StoreWord(p, Grey555(w) | (w & 0x8000u));
}
