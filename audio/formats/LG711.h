#pragma once

// G.711 mu-law and A-law in the graph's scale (the standard's 16-bit levels shifted
// left by 4), shared by LSFULAW, LSFALAW and the array converters so that the loops
// inline them. Decoding is a compile-time table; encoding finds the segment from the
// bit length of the magnitude.

#include "LSampleFormats.h"

#include <bit>
#include <cstdint>

namespace g711 {

constexpr int kSegments = 8;
constexpr std::uint32_t kMantissaMax = 15;
constexpr int kMantissaShift = 7;  // + segment: the step of a segment is 2^(e + 7)

// mu-law: segment bases 2112 x (2^e - 1); a magnitude enters segment e >= 1 at
// 2048 x 2^e - 2112, half a step below the segment's base, so the mantissa rounds.
constexpr int kMuLawBase[kSegments] = {0, 2112, 6336, 14784, 31680, 65472, 133056, 268224};
constexpr std::uint32_t kMuLawBias = 2112;
constexpr int kMuLawSegmentShift = 11;  // (magnitude + bias) >> 11 >= 2^e in segment e

// A-law: segment bases; a magnitude enters segment e >= 1 at 4096 x 2^(e - 1).
constexpr int kALawBase[kSegments] = {128, 4224, 8448, 16896, 33792, 67584, 135168, 270336};
constexpr int kALawSegmentShift = 12;
constexpr std::uint32_t kALawFirstThreshold = 4096;
constexpr unsigned kALawToggle = 0x55;  // even bits inverted

constexpr int DecodeMuLaw(unsigned char code)
{
    const unsigned u = static_cast<unsigned char>(~code);
    const int e = (u >> 4) & 7;
    const int m = u & 15;
    const int value = (m << (e + kMantissaShift)) + kMuLawBase[e];
    return (u & 0x80) ? -value : value;
}

constexpr int DecodeALaw(unsigned char code)
{
    const unsigned a = code ^ kALawToggle;
    const int e = (a >> 4) & 7;
    const int m = a & 15;
    const int value = m * LSFALAW::D[e] + kALawBase[e];
    return (a & 0x80) ? value : -value;
}

template <int (*kDecode)(unsigned char)>
struct DecodeTable {
    int value[256];
    constexpr DecodeTable() : value()
    {
        for (int c = 0; c < 256; ++c)
            value[c] = kDecode(static_cast<unsigned char>(c));
    }
};

inline constexpr DecodeTable<DecodeMuLaw> kMuLawDecode;
inline constexpr DecodeTable<DecodeALaw> kALawDecode;

// |sample| without overflow: the most negative sample has no 32-bit negation.
inline std::uint32_t Magnitude(int sample)
{
    return sample < 0 ? 0u - static_cast<std::uint32_t>(sample) : static_cast<std::uint32_t>(sample);
}

inline unsigned char EncodeMuLaw(int sample)
{
    const unsigned sign = sample < 0 ? 0x80 : 0;
    const std::uint32_t magnitude = Magnitude(sample);
    const std::uint32_t biased = magnitude + kMuLawBias;
    // The number of thresholds 2048 x 2^e - 2112 (e = 1..7) the magnitude reaches.
    int e = std::bit_width(biased >> kMuLawSegmentShift) - 1;
    e = e > kSegments - 1 ? kSegments - 1 : e;
    // (magnitude - threshold) >> (e + 7); segment 0's threshold is 0.
    std::uint32_t mantissa = e == 0 ? magnitude >> kMantissaShift : (biased >> (e + kMantissaShift)) - 16;
    mantissa = mantissa > kMantissaMax ? kMantissaMax : mantissa;
    return static_cast<unsigned char>(~(sign | static_cast<unsigned>(e) << 4 | mantissa));
}

inline unsigned char EncodeALaw(int sample)
{
    const unsigned sign = sample >= 0 ? 0x80 : 0;
    const std::uint32_t magnitude = Magnitude(sample);
    // The number of thresholds 4096 x 2^(e - 1) (e = 1..7) the magnitude reaches.
    int e = magnitude < kALawFirstThreshold ? 0 : std::bit_width(magnitude >> kALawSegmentShift);
    e = e > kSegments - 1 ? kSegments - 1 : e;
    // (magnitude - threshold) / D[e]; the steps are powers of two.
    std::uint32_t mantissa = e == 0 ? magnitude >> 8 : (magnitude >> (e + kMantissaShift)) - 16;
    mantissa = mantissa > kMantissaMax ? kMantissaMax : mantissa;
    return static_cast<unsigned char>((sign | static_cast<unsigned>(e) << 4 | mantissa) ^ kALawToggle);
}

} // namespace g711
