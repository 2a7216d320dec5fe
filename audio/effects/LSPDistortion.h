#pragma once

#include "LSoundProcess.h"

class LSRCDistortion;

// "Distortion": degree (0..1) of bending, the level where the flat top begins (a
// linear sample value, 2^19 is 0 dB) and the share of the bent signal. Keeps the
// newest stage it built alive until it builds another or goes.
class LSPDistortion : public LSoundProcess {
public:
    static constexpr int kPresetCount = 4;
    static const char* const szAdvancedDistortion[kPresetCount];
    static const double dDistortionDegree[kPresetCount];
    static const int iDistortionLevel[kPresetCount];  // whole decibels

    static constexpr double kDefaultDegree = 0.5;
    static constexpr int kDefaultLevel = 52428;  // -20 dB
    static constexpr int kDefaultMixPercent = 100;
    static constexpr std::uint16_t kDegreeChunkId = 8192;
    static constexpr std::uint16_t kLevelChunkId = 8193;
    static constexpr std::uint16_t kOldChunkId = 8194;

    explicit LSPDistortion(double degree = kDefaultDegree, int level = kDefaultLevel,
                           int mixPercent = kDefaultMixPercent)
        : degree(degree), level(level), mix(mixPercent)
    {
    }
    ~LSPDistortion() override;

    LSoundSource OpenSource(LSoundSource& upstream) override;
    void GetName(char* text) const override;
    LSoundProcessType GetSoundProcessType() const override { return kSoundProcessTypeDistortion; }
    LSoundProcess* GetNewCopy() const override { return new LSPDistortion(degree, level, mix); }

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

    double GetDegree() const { return degree; }
    int GetLevel() const { return level; }
    int GetMix() const { return mix; }
    LSRCDistortion* GetStage() const { return stagePointer; }

    // The linear level of whole decibels, held within the int range.
    static int LevelFromDecibels(int dB);

private:
    double degree;
    int level;
    int mix;
    LSoundSource stage;
    LSRCDistortion* stagePointer = nullptr;
};
