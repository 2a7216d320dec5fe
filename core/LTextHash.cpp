/*
 * Folds the bytes of a text, taken as unsigned, into one number.
 */
#include "LTextHash.h"

std::uint64_t LHashText64(const char* text)
{
    constexpr std::uint64_t kOffsetBasis = 0xCBF29CE484222325ull;
    constexpr std::uint64_t kPrime = 0x100000001B3ull;
    std::uint64_t hash = kOffsetBasis;
    // Null hashes like the empty text.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); p && *p; ++p) {
        hash ^= *p;
        hash *= kPrime;
    }
    return hash;
}
