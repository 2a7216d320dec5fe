#pragma once
// Loading effect settings from fuzzed chunk bytes and saving them again, for the
// effect settings fuzz targets.

#include "LSoundProcess.h"

#include <cstddef>
#include <cstdint>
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

// Whether an input also plays the stage its settings open. Opening a stage
// (designing filters, setting up a phase vocoder, pre-rolling a reverb) costs
// as much as hundreds of settings round trips, so one input in `every` plays,
// chosen by a hash of its bytes: every input still loads and saves, the same
// input always makes the same choice (a found fault replays), and the playing
// code stays in reach of the mutations.
inline bool PlaysStage(const std::string& bytes, unsigned every)
{
    uint32_t hash = 2166136261u; // FNV-1a
    for (const char c : bytes)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash % every == 0;
}
