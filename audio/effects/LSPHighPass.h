#pragma once

#include "LSPCutoffFilter.h"

// "High Pass": removes rumble and low frequencies by subtracting a running
// low-frequency estimate per channel.
class LSPHighPass : public LSPCutoffFilter {
public:
    static constexpr int kPresetCount = 2;
    static const char* const szAdvancedHighPassFilter[kPresetCount];
    static const int iHighPassFilterValues[kPresetCount];  // Hz

    // amount: percent of the estimate that is subtracted; neither a parameter nor
    // saved.
    LSPHighPass(int cutoffHz, int amountPercent) : LSPCutoffFilter(cutoffHz), amount(amountPercent) {}

    LSoundSource OpenSource(LSoundSource& upstream) override;
    void GetName(char* text) const override;
    LSoundProcessType GetSoundProcessType() const override { return kSoundProcessTypeHighPass; }
    LSoundProcess* GetNewCopy() const override { return new LSPHighPass(cutoff, amount); }

    int GetNumPresets() const override { return kPresetCount; }
    void GetPresetsName(int index, char* text) const override;
    void SetPreset(int index) override;
    int GetIndexInPreset() const override;

    int GetAmount() const { return amount; }

private:
    int amount;
};
