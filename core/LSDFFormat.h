// The constants of the chunk stream format ("lsdf" files). Integers are
// little-endian. A file is a 12-byte header (tag, format version, file type,
// data version), one root container chunk (id 0) and the tag again. A chunk
// is a 12-byte header (id, kind, body length not counting the header) and
// its body; a container's body is a run of chunks.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr unsigned char kSDFTag[4] = {'l', 's', 'd', 'f'};
constexpr std::uint16_t kSDFFormatVersion = 1;
constexpr std::size_t kSDFFileHeaderBytes = 12;
constexpr std::size_t kSDFChunkHeaderBytes = 12;
constexpr std::size_t kSDFLengthFieldOffset = 4;  // within a chunk header
constexpr std::uint16_t kSDFRootId = 0;

constexpr std::uint16_t kSDFKindContainer = 0;
constexpr std::uint16_t kSDFKindBool = 1;
constexpr std::uint16_t kSDFKindInt = 2;
constexpr std::uint16_t kSDFKindReal = 4;

// File types and data versions of the system's own files.
constexpr std::uint32_t kSDFFileTypeMasterEffectChain = 11;
constexpr std::uint32_t kSDFFileTypeDeckEffectChain = 12;
constexpr std::uint16_t kSDFDataVersionMasterEffectChain = 16;
constexpr std::uint16_t kSDFDataVersionDeckEffectChain = 1;

// "No place among the container's chunks".
constexpr int kSDFNoIndex = -1;

inline void LSDFPut16(unsigned char* out, std::uint16_t value)
{
    out[0] = static_cast<unsigned char>(value);
    out[1] = static_cast<unsigned char>(value >> 8);
}

inline void LSDFPut32(unsigned char* out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(value >> (8 * i));
}

inline void LSDFPut64(unsigned char* out, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<unsigned char>(value >> (8 * i));
}

inline std::uint16_t LSDFGet16(const unsigned char* in)
{
    return static_cast<std::uint16_t>(in[0] | (in[1] << 8));
}

inline std::uint32_t LSDFGet32(const unsigned char* in)
{
    return std::uint32_t(in[0]) | (std::uint32_t(in[1]) << 8) | (std::uint32_t(in[2]) << 16) |
           (std::uint32_t(in[3]) << 24);
}

inline std::uint64_t LSDFGet64(const unsigned char* in)
{
    return std::uint64_t(LSDFGet32(in)) | (std::uint64_t(LSDFGet32(in + 4)) << 32);
}
