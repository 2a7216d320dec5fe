/*
 * Describes the amplifier effect: one Q24 gain, seen by the user as a percentage. The parameter
 * and preset calls work in percent, while the constructor, GetGainQ24, SetGainQ24 and the saved
 * chunk work in Q24, so callers must not mix the two units.
 */
#pragma once

#include "LSoundProcess.h"

// "Amplify": a fixed gain between 1 % and 400 %, kept in Q24 (2^24 is 100 %).
class LSPGain : public LSoundProcess {
public:
    static constexpr int kPresetCount = 4;
    // Runs parallel to iAmplifyValues: the same index gives a preset's name and its percentage.
    static const char* const szAdvancedAmplify[kPresetCount];
    static const int iAmplifyValues[kPresetCount];  // percent

    explicit LSPGain(int gainQ24 = kUnityQ24) : gain(gainQ24) {}

    LSoundSource OpenSource(LSoundSource& upstream) override;
    void GetName(char* text) const override;
    LSoundProcessType GetSoundProcessType() const override { return kSoundProcessTypeGain; }
    LSoundProcess* GetNewCopy() const override { return new LSPGain(gain); }

    int GetNumParameters() const override { return 1; }
    void SetParameterByIndex(int index, const void* value) override;
    void GetParameterByIndex(int index, LSoundProcessParameter* parameter) const override;

    void SaveToSDF(LSoundProcessWriter& writer) const override;
    void LoadFromSDF(LSoundProcessReader& reader, LSoundProcessChunks& chunks) override;
    void LoadFromSDF(LSoundProcessChunks& chunks) override;

    int GetNumPresets() const override { return kPresetCount; }
    void GetPresetsName(int index, char* text) const override;
    void SetPreset(int index) override;
    int GetIndexInPreset() const override;

    int GetGainQ24() const { return gain; }
    void SetGainQ24(int gainQ24) { gain = gainQ24; }
    // The percentage shown to the user: rounded up.
    int GetPercentage() const;

    // 400 % is 0x4000000 in this scale, which still fits an int.
    static constexpr int kUnityQ24 = 0x1000000;
    static constexpr std::uint16_t kGainChunkId = 8192;
    // Not read back: the loader skips a chunk with this ID.
    static constexpr std::uint16_t kOldChunkId = 8193;

private:
    int gain;
};
