#include "LSampleFormats.h"

namespace {
constexpr int kSegments = 8;
constexpr int kMantissaMax = 15;

// mu-law: segment bases 2112 x (2^e - 1); a magnitude enters segment e at
// 2048 x 2^e - 2112 (half a step below its base, so the mantissa rounds).
constexpr int kMuLawBase[kSegments] = {0, 2112, 6336, 14784, 31680, 65472, 133056, 268224};
constexpr int kMuLawThreshold[kSegments] = {0, 1984, 6080, 14272, 30656, 63424, 128960, 260032};
constexpr int kMuLawMantissaShift = 7;  // + e

// A-law: segment bases and the magnitudes at which each segment starts.
constexpr int kALawBase[kSegments] = {128, 4224, 8448, 16896, 33792, 67584, 135168, 270336};
constexpr int kALawThreshold[kSegments] = {0, 4096, 8192, 16384, 32768, 65536, 131072, 262144};
constexpr unsigned char kALawToggle = 0x55;  // even bits inverted

constexpr int DecodeMuLaw(unsigned char code)
{
    const unsigned u = static_cast<unsigned char>(~code);
    const int e = (u >> 4) & 7;
    const int m = u & 15;
    const int value = (m << (e + kMuLawMantissaShift)) + kMuLawBase[e];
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

constexpr DecodeTable<DecodeMuLaw> kMuLawDecode;
constexpr DecodeTable<DecodeALaw> kALawDecode;

template <const int* kThresholds>
int SegmentOf(long long magnitude)
{
    int e = 0;
    while (e + 1 < kSegments && magnitude >= kThresholds[e + 1])
        ++e;
    return e;
}
} // namespace

int LSFULAW::Get() const
{
    return kMuLawDecode.value[code];
}

void LSFULAW::Set(int sample)
{
    // 64-bit magnitude: the most negative sample has no 32-bit negation.
    const unsigned sign = sample < 0 ? 0x80 : 0;
    const long long magnitude = sample < 0 ? -static_cast<long long>(sample) : sample;
    const int e = SegmentOf<kMuLawThreshold>(magnitude);
    long long mantissa = (magnitude - kMuLawThreshold[e]) >> (e + kMuLawMantissaShift);
    if (mantissa > kMantissaMax)
        mantissa = kMantissaMax;
    code = static_cast<unsigned char>(~(sign | static_cast<unsigned>(e) << 4 | static_cast<unsigned>(mantissa)));
}

int LSFALAW::Get() const
{
    return kALawDecode.value[code];
}

void LSFALAW::Set(int sample)
{
    const unsigned sign = sample >= 0 ? 0x80 : 0;
    const long long magnitude = sample < 0 ? -static_cast<long long>(sample) : sample;
    const int e = SegmentOf<kALawThreshold>(magnitude);
    long long mantissa = (magnitude - kALawThreshold[e]) / D[e];
    if (mantissa > kMantissaMax)
        mantissa = kMantissaMax;
    code = static_cast<unsigned char>((sign | static_cast<unsigned>(e) << 4 | static_cast<unsigned>(mantissa)) ^
                                      kALawToggle);
}
