#include "LSpeakerLayout.h"

#include <bit>

namespace {
// By code: mono, stereo, 2.1, 3.0 (back), 3.0, 3.1, 4.0, 4.1, quad (side), quad,
// 5.0, 5.1, 5.0 (back), 5.1 (back), 6.0, 6.0 (front), hexagonal, 6.1, 6.1 (back),
// 6.1 (front), 7.0, 7.0 (front), 7.1, 7.1 (wide), 7.1 (wide, back), octagonal,
// stereo downmix.
constexpr std::uint64_t kMasks[kSpeakerLayoutCount] = {
    0x4,   0x3,   0xB,   0x103, 0x7,   0xF,   0x107, 0x10F, 0x603, 0x33,  0x607, 0x60F, 0x37,       0x3F,
    0x707, 0x6C3, 0x137, 0x70F, 0x13F, 0x6CB, 0x637, 0x6C7, 0x63F, 0x6CF, 0xFF,  0x737, 0x60000000,
};
} // namespace

std::uint64_t LSpeakerLayoutMask(LSpeakerLayout code)
{
    return code >= 0 && code < kSpeakerLayoutCount ? kMasks[code] : 0;
}

LSpeakerLayout LSpeakerLayoutFromFFmpeg(unsigned long long mask)
{
    for (LSpeakerLayout code = 0; code < kSpeakerLayoutCount; ++code)
        if (kMasks[code] == mask)
            return code;
    return -1;
}

int LSpeakerLayoutChannels(std::uint64_t mask)
{
    return std::popcount(mask);
}
