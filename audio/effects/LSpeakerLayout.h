#pragma once
// Speaker layouts: each code stands for one of FFmpeg's channel layouts, given by
// its channel mask (one bit per speaker, in FFmpeg's channel order). Codes are
// passed between the video conversion and the speaker-layout mix, so the numbers
// never change.

#include <cstdint>

using LSpeakerLayout = int;
enum : LSpeakerLayout {
    kSpeakerLayoutMono = 0,
    kSpeakerLayoutStereo = 1,
    kSpeakerLayout5Point1 = 11,
    kSpeakerLayout5Point1Back = 13,
    kSpeakerLayout7Point1 = 22,
    kSpeakerLayoutOctagonal = 25,
    kSpeakerLayoutStereoDownmix = 26,
};
constexpr int kSpeakerLayoutCount = 27;

// Speaker bits of the masks.
constexpr std::uint64_t kSpeakerFrontLeft = 0x1;
constexpr std::uint64_t kSpeakerFrontRight = 0x2;
constexpr std::uint64_t kSpeakerFrontCenter = 0x4;
constexpr std::uint64_t kSpeakerLowFrequency = 0x8;
constexpr std::uint64_t kSpeakerBackLeft = 0x10;
constexpr std::uint64_t kSpeakerBackRight = 0x20;
constexpr std::uint64_t kSpeakerFrontLeftOfCenter = 0x40;
constexpr std::uint64_t kSpeakerFrontRightOfCenter = 0x80;
constexpr std::uint64_t kSpeakerBackCenter = 0x100;
constexpr std::uint64_t kSpeakerSideLeft = 0x200;
constexpr std::uint64_t kSpeakerSideRight = 0x400;
constexpr std::uint64_t kSpeakerStereoLeft = 0x20000000;
constexpr std::uint64_t kSpeakerStereoRight = 0x40000000;

// The channel mask of a code; 0 for a code outside the table.
std::uint64_t LSpeakerLayoutMask(LSpeakerLayout code);
// The code whose mask equals the given one exactly; -1 for any other mask.
LSpeakerLayout LSpeakerLayoutFromFFmpeg(unsigned long long mask);
// The number of speakers (channels) of a mask.
int LSpeakerLayoutChannels(std::uint64_t mask);
