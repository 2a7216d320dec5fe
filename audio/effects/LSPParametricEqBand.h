/*
 * Sets the parametric equaliser apart from the shared band code: its name, its type and its own
 * container ID. IsShowBandWidth is left to the base.
 */
#pragma once

#include "LSPEqBand.h"

// "Parametric EQ": bands whose width the user edits.
class LSPParametricEqBand : public LSPEqBand {
public:
    // Saving and loading both pass this ID; the graphic equaliser uses 4101.
    static constexpr std::uint16_t kOuterContainerId = 4100;

    void GetName(char* text) const override;
    LSoundProcessType GetSoundProcessType() const override { return kSoundProcessTypeParametricEq; }
    LSoundProcess* GetNewCopy() const override;
    void SaveToSDF(LSoundProcessWriter& writer) const override { SaveOuterContainer(writer, kOuterContainerId); }
    void LoadFromSDF(LSoundProcessReader& reader, LSoundProcessChunks& chunks) override
    {
        LoadOuterContainer(reader, chunks, kOuterContainerId);
    }
};
