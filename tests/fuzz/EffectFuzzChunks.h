#pragma once
// Loading effect settings from fuzzed chunk bytes and saving them again, for the
// effect settings fuzz targets.

#include "LSoundProcess.h"

#include <string>

// False when the bytes are not a chunk file at all.
inline bool LoadEffectChunks(LSoundProcess& effect, const std::string& bytes)
{
    LSDFMemoryStream stream(bytes);
    LSoundProcessReader reader;
    if (!reader.Open(stream, kSDFFileTypeDeckEffectChain))
        return false;
    LSoundProcessChunks chunks(reader);
    effect.LoadFromSDF(reader, chunks);
    return true;
}

// Saving into memory never fails; a failure stops the fuzzer.
inline std::string SaveEffectChunks(const LSoundProcess& effect)
{
    LSDFMemoryStream stream;
    LSoundProcessWriter writer;
    const LList<LSDFUnknownChunk> none;
    writer.Open(stream, kSDFFileTypeDeckEffectChain, kSDFDataVersionDeckEffectChain, none);
    effect.SaveToSDF(writer);
    if (!writer.Close())
        __builtin_trap();
    return stream.Bytes();
}
