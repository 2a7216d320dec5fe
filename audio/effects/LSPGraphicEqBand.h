/*
 * Sets the graphic equaliser apart from the shared band code: its name, its type, a hidden
 * bandwidth control and its own container ID.
 */
#pragma once

#include "LSPEqBand.h"

// "Graphic EQ": bands of fixed width.
class LSPGraphicEqBand : public LSPEqBand {
public:
    // Saving and loading both pass this ID; the parametric equaliser uses 4100.
    static constexpr std::uint16_t kOuterContainerId = 4101;

    void GetName(char* text) const override;
    LSoundProcessType GetSoundProcessType() const override { return kSoundProcessTypeGraphicEq; }
    LSoundProcess* GetNewCopy() const override;
    bool IsShowBandWidth() const override { return false; }
    void SaveToSDF(LSoundProcessWriter& writer) const override { SaveOuterContainer(writer, kOuterContainerId); }
    void LoadFromSDF(LSoundProcessReader& reader, LSoundProcessChunks& chunks) override
    {
        LoadOuterContainer(reader, chunks, kOuterContainerId);
    }
};
