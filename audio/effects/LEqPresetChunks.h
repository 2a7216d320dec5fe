#pragma once

#include "LSoundProcess.h"

// The editor's preset index as the band and visual equalisers store it: a container
// holding one 32-bit chunk, written only when a preset is chosen.
constexpr std::uint16_t kEqPresetContainerId = 4102;
constexpr std::uint16_t kEqPresetChunkId = 4103;
constexpr int kEqNoPreset = -1;

inline void LSaveEqPreset(LSoundProcessWriter& writer, int preset)
{
    if (preset == kEqNoPreset || !writer.StartContainer(kEqPresetContainerId, kSDFNoIndex))
        return;
    writer.WriteInt(kEqPresetChunkId, preset, kSDFNoIndex);
    writer.EndContainer(kEqPresetContainerId);
}

// Reads the preset from a preset container the iterator stands on; a short body
// leaves it.
inline void LLoadEqPreset(LSoundProcessReader& reader, LSoundProcessChunk& container, int& preset)
{
    if (container.GetKind() != kSDFKindContainer) {
        container.Skip();
        return;
    }
    for (LSoundProcessChunks inner(reader, container); inner.IsValid(); inner.Next()) {
        if (inner->GetChunkID() == kEqPresetChunkId)
            LSoundProcessReadInt(*inner, preset);
        else
            inner->Skip();
    }
}
