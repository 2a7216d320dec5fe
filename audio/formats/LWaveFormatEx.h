#pragma once
// The format of a WAV file as its first 18 fmt bytes.

#include <cstdint>

#pragma pack(push, 2)
struct WAVEFORMATEX {
    std::uint16_t wFormatTag;
    std::uint16_t nChannels;
    std::uint32_t nSamplesPerSec;
    std::uint32_t nAvgBytesPerSec;
    std::uint16_t nBlockAlign;
    std::uint16_t wBitsPerSample;
    std::uint16_t cbSize;  // 0 when the fmt chunk is shorter than 18 bytes
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);

class LWaveFormatEx {
public:
    // True and a new format (free it with std::free) when the file is a WAVE form
    // with a valid fmt chunk.
    static bool _Load(const char* path, WAVEFORMATEX** out);
    // The structure from the raw fmt chunk bytes (at least 16).
    static WAVEFORMATEX FromChunk(const unsigned char* fmt, std::uint32_t fmtBytes);
};
