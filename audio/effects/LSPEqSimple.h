#pragma once

#include "LList.h"
#include "LSPEqBandInfo.h"
#include "LSoundProcess.h"

// An equaliser made of a list of peaking bands, chained in list order when opened.
class LSPEqSimple : public LSoundProcess {
public:
    static constexpr std::uint16_t kBandCountChunkId = 8192;  // at the outer level, kind 2

    LSPEqSimple() = default;
    explicit LSPEqSimple(const LList<LSPEqBandInfo>& bandList);

    // One peaking stage per band, in order; upstream itself when there are none.
    LSoundSource OpenSource(LSoundSource& upstream) override;
    LSoundProcessType GetSoundProcessType() const override { return kSoundProcessTypeEqSimple; }
    LSoundProcess* GetNewCopy() const override { return new LSPEqSimple(bands); }
    int GetNumParameters() const override { return static_cast<int>(bands.GetCount()); }

    void SaveToSDF(LSoundProcessWriter& writer) const override;
    void LoadFromSDF(LSoundProcessReader& reader, LSoundProcessChunks& chunks) override;
    void LoadFromSDF(LSoundProcessChunks& chunks) override;

    const LList<LSPEqBandInfo>& GetBands() const { return bands; }

protected:
    // Appends a copy of every band of the list.
    void CopyBands(const LList<LSPEqBandInfo>& bandList);

    LList<LSPEqBandInfo> bands;
};
