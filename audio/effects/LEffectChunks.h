#pragma once

// Reading effect settings from chunk streams, and preset names: the parts every
// effect's persistence and preset table share.

#include "LSoundProcess.h"

#include <cmath>
#include <cstring>

// Walks the chunks of one level while the reader is sound: the base container goes
// to loadBase, every other chunk to readValue, which returns false for an id it
// does not know; such chunks (and those of later versions) are skipped.
template <class LoadBase, class ReadValue>
void LWalkEffectChunks(LSoundProcessReader& reader, LSoundProcessChunks& chunks, LoadBase loadBase, ReadValue readValue)
{
    for (; chunks.IsValid() && reader.IsValid(); chunks.Next()) {
        LSoundProcessChunk& chunk = *chunks;
        if (chunk.GetChunkID() == kSoundProcessBaseContainerId)
            loadBase(chunk);
        else if (!readValue(chunk))
            chunk.Skip();
    }
}

// The chunk's 32-bit integer, or fallback when its body is too short.
inline int LChunkIntOr(LSoundProcessChunk& chunk, int fallback)
{
    int value = fallback;
    return LSoundProcessReadInt(chunk, value) ? value : fallback;
}

// The chunk's 32-bit float, or fallback when its body is too short.
inline double LChunkFloatOr(LSoundProcessChunk& chunk, double fallback)
{
    float value = 0;
    return LSoundProcessReadFloat(chunk, value) ? value : fallback;
}

// Reads a container the iterator stands on that holds two float chunks (idA,
// idB; others skipped) into a and b, which keep 0 when absent. False when the
// chunk is no container or a value is not finite.
inline bool LReadFloatPairContainer(LSoundProcessReader& reader, LSoundProcessChunk& container, std::uint16_t idA,
                                    std::uint16_t idB, float& a, float& b)
{
    if (container.GetKind() != kSDFKindContainer) {
        container.Skip();
        return false;
    }
    a = b = 0.0f;
    for (LSoundProcessChunks inner(reader, container); inner.IsValid(); inner.Next()) {
        if (inner->GetChunkID() == idA)
            LSoundProcessReadFloat(*inner, a);
        else if (inner->GetChunkID() == idB)
            LSoundProcessReadFloat(*inner, b);
        else
            inner->Skip();
    }
    return std::isfinite(a) && std::isfinite(b);
}

// Copies names[index] into text (kSoundProcessTextBytes) for 0 <= index < count.
inline void LCopyPresetName(const char* const* names, int count, int index, char* text)
{
    if (index >= 0 && index < count)
        std::strcpy(text, names[index]);
}
