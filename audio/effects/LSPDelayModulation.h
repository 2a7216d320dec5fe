#pragma once

#include "LSoundProcess.h"

// The settings the flanger and the chorus share: a delay (ms) swinging by depth
// percent of itself at the modulation frequency, and the gain (percent) of the
// delayed voice; and the chunks they are stored in. Each effect gives its own
// parameter table, presets and stage.
class LSPDelayModulation : public LSoundProcess {
public:
    static constexpr int kPresetCount = 3;
    static constexpr std::uint16_t kDelayChunkId = 8192;  // outside the base container
    static constexpr std::uint16_t kFrequencyChunkId = 8193;
    static constexpr std::uint16_t kDepthChunkId = 8194;
    static constexpr std::uint16_t kGainChunkId = 8195;
    static constexpr double kPresetFrequencyTolerance = 0.01;

    LSPDelayModulation(int delayMs, double frequencyHz, int depthPercent, int gainPercent)
        : delay(delayMs), frequency(frequencyHz), depth(depthPercent), gain(gainPercent)
    {
    }

    void SaveToSDF(LSoundProcessWriter& writer) const override;
    void LoadFromSDF(LSoundProcessReader& reader, LSoundProcessChunks& chunks) override;
    using LSoundProcess::LoadFromSDF;

    int GetNumPresets() const override { return kPresetCount; }

    int GetDelay() const { return delay; }
    double GetFrequency() const { return frequency; }
    int GetDepth() const { return depth; }
    int GetGain() const { return gain; }

protected:
    // One preset row as the effect's tables hold it.
    struct Row {
        int delay;
        double frequency;
        int depth;
        int gain;
    };
    void ApplyRow(const Row& row);
    bool MatchesRow(const Row& row) const;

    int delay;
    double frequency;
    int depth;
    int gain;
};
