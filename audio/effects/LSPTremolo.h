/*
 * Holds the tremolo's two settings, a sine frequency in hertz and a depth in percent. The
 * constructor stores both as given, the getters read them back, and GetNewCopy passes them to a
 * second object. Presets are kept as parallel tables outside the object, so an instance carries no
 * record of which one it came from.
 */
#pragma once

#include "LSoundProcess.h"

// "Tremolo": the level swings with a sine between 1 - depth and 1 + depth.
class LSPTremolo : public LSoundProcess {
public:
    static constexpr int kPresetCount = 3;
    // One index picks the name, frequency and depth of a preset, so the three tables must stay in
    // the same order.
    static const char* const szPreset[kPresetCount];
    static const int iTremoloFreq[kPresetCount];             // Hz
    static const unsigned short iTremoloDepth[kPresetCount];  // percent
    static constexpr double kDefaultFrequencyHz = 1.0;
    static constexpr unsigned short kDefaultDepthPercent = 100;
    static constexpr double kMinFrequencyHz = 1.0;
    static constexpr double kMaxFrequencyHz = 15.0;
    static constexpr unsigned short kMaxDepthPercent = 100;
    // LSPVibrato uses the same two numbers, so an id has a meaning only within its own effect's
    // data.
    static constexpr std::uint16_t kFrequencyChunkId = 8193;
    static constexpr std::uint16_t kDepthChunkId = 8194;
    static constexpr double kPresetTolerance = 0.01;

    // With the default depth of 100 percent the level swings between 0 and twice the input.
    explicit LSPTremolo(double frequencyHz = kDefaultFrequencyHz, unsigned short depthPercent = kDefaultDepthPercent)
        : frequency(frequencyHz), depth(depthPercent)
    {
    }

    LSoundSource OpenSource(LSoundSource& upstream) override;
    void GetName(char* text) const override;
    LSoundProcessType GetSoundProcessType() const override { return kSoundProcessTypeTremolo; }
    LSoundProcess* GetNewCopy() const override { return new LSPTremolo(frequency, depth); }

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

    double GetFrequency() const { return frequency; }
    unsigned short GetDepth() const { return depth; }

private:
    double frequency;
    unsigned short depth;
};
