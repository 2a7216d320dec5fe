#pragma once

#include "LSoundProcess.h"
#include "LSoundTime.h"

class LSRCEcho;

// "Echo": repeats the sound after a delay, each repeat gain percent of the one
// before. Keeps the newest stage it built alive until it builds another or goes.
class LSPEcho : public LSoundProcess {
public:
    static constexpr int kPresetCount = 3;
    static const char* const szAdvancedEcho[kPresetCount];
    static const int iEchoValuesGain[kPresetCount];  // percent
    static const int iEchoValuesTime[kPresetCount];  // milliseconds

    static constexpr int kDefaultGainPercent = 50;
    static constexpr int kDefaultTimeMs = 100;
    // Gains of 100 % and more would never decay: every route in holds them here.
    static constexpr int kMinGainPercent = 1;
    static constexpr int kMaxGainPercent = 99;
    static constexpr int kMinTimeMs = 1;
    static constexpr int kMaxTimeMs = 4000;
    static constexpr std::uint16_t kGainChunkId = 8193;
    static constexpr std::uint16_t kTimeChunkId = 8194;

    // The time is held within 1..4000 ms; the gain as given.
    explicit LSPEcho(int gainPercent = kDefaultGainPercent, LSoundTime time = kDefaultTimeMs);
    ~LSPEcho() override;

    LSoundSource OpenSource(LSoundSource& upstream) override;
    void GetName(char* text) const override;
    LSoundProcessType GetSoundProcessType() const override { return kSoundProcessTypeEcho; }
    LSoundProcess* GetNewCopy() const override { return new LSPEcho(gain, time); }

    int GetNumParameters() const override { return 2; }
    void SetParameterByIndex(int index, const void* value) override;
    void GetParameterByIndex(int index, LSoundProcessParameter* parameter) const override;

    void SaveToSDF(LSoundProcessWriter& writer) const override;
    void LoadFromSDF(LSoundProcessReader& reader, LSoundProcessChunks& chunks) override;
    void LoadFromSDF(LSoundProcessChunks& chunks) override;

    int GetNumPresets() const override { return kPresetCount; }
    void GetPresetsName(int index, char* text) const override;
    void SetPreset(int index) override;
    int GetIndexInPreset() const override;

    int GetGain() const { return gain; }
    int GetTime() const { return time; }
    LSRCEcho* GetStage() const { return stagePointer; }

    static int ClampGain(int percent);

private:
    int gain;
    int time;
    LSoundSource stage;
    LSRCEcho* stagePointer = nullptr;
};
