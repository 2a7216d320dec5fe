#pragma once

// Writing effect settings to chunk bytes and reading them back.
#include "LSoundProcess.h"

#include <cstdint>
#include <cstring>
#include <string>

inline std::string ChunkBytes(std::uint16_t id, std::uint16_t kind, const std::string& body)
{
    unsigned char header[kSDFChunkHeaderBytes] = {};
    LSDFPut16(header, id);
    LSDFPut16(header + 2, kind);
    LSDFPut64(header + 4, body.size());
    return std::string(reinterpret_cast<char*>(header), sizeof header) + body;
}

inline std::string IntBody(std::int32_t value)
{
    unsigned char bytes[4];
    LSDFPut32(bytes, static_cast<std::uint32_t>(value));
    return std::string(reinterpret_cast<char*>(bytes), 4);
}

inline std::string FloatBody(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return IntBody(static_cast<std::int32_t>(bits));
}

// The base container with the bypass flag.
inline std::string BaseContainer(bool bypass)
{
    return ChunkBytes(kSoundProcessBaseContainerId, kSDFKindContainer,
                      ChunkBytes(kSoundProcessBypassChunkId, kSDFKindBool, std::string(1, bypass ? 1 : 0)));
}

// The body of the root container that the effect writes.
inline std::string SavedChunks(const LSoundProcess& effect)
{
    LSDFMemoryStream stream;
    LSoundProcessWriter writer;
    const LList<LSDFUnknownChunk> none;
    writer.Open(stream, kSDFFileTypeDeckEffectChain, kSDFDataVersionDeckEffectChain, none);
    effect.SaveToSDF(writer);
    writer.Close();
    const std::size_t start = kSDFFileHeaderBytes + kSDFChunkHeaderBytes;
    return stream.Bytes().substr(start, stream.Bytes().size() - start - 4);
}

// A whole file whose root holds the given chunks.
inline std::string FileWith(const std::string& chunks)
{
    unsigned char header[kSDFFileHeaderBytes];
    std::memcpy(header, kSDFTag, 4);
    LSDFPut16(header + 4, kSDFFormatVersion);
    LSDFPut32(header + 6, kSDFFileTypeDeckEffectChain);
    LSDFPut16(header + 10, kSDFDataVersionDeckEffectChain);
    return std::string(reinterpret_cast<char*>(header), sizeof header) + ChunkBytes(kSDFRootId, kSDFKindContainer, chunks) +
           "lsdf";
}

// Loads the effect from the root's chunks; false when the file does not open.
inline bool LoadChunks(LSoundProcess& effect, const std::string& chunks)
{
    LSDFMemoryStream stream(FileWith(chunks));
    LSoundProcessReader reader;
    if (!reader.Open(stream, kSDFFileTypeDeckEffectChain))
        return false;
    LSoundProcessChunks it(reader);
    effect.LoadFromSDF(reader, it);
    return true;
}
