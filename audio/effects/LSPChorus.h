/*
 * Declares the chorus as a set of values on top of LSPDelayModulation, whose constructor receives
 * the delay, frequency, depth and gain. What is added here is the preset tables, the defaults and
 * the numbering of the parameters. The presets are applied and recognised through PresetRow, which
 * gathers one index of the four value tables into a Row.
 */
#pragma once

#include "LSPDelayModulation.h"

// "Chorus": two voices from a swinging delay line, their oscillators at 0.75 and
// 1.25 times the modulation frequency, each full on one side of a pair and half on
// the other.
class LSPChorus : public LSPDelayModulation {
public:
    static const char* const szChorusPreset[kPresetCount];
    static const int iChorusDelay[kPresetCount];     // ms
    static const double dChorusMod[kPresetCount];    // Hz
    static const int iChorusDepth[kPresetCount];     // percent
    static const int iChorusGain[kPresetCount];      // percent
    static constexpr int kDefaultDelayMs = 40;
    static constexpr double kDefaultFrequencyHz = 0.5;
    static constexpr int kDefaultDepthPercent = 5;
    static constexpr int kDefaultGainPercent = 70;
    static constexpr int kMaxDelayMs = 100;
    // Wider than the 30 % that GetParameterByIndex reports as the upper limit.
    static constexpr int kMaxDepthPercent = 100;

    explicit LSPChorus(int delayMs = kDefaultDelayMs, double frequencyHz = kDefaultFrequencyHz,
                       int depthPercent = kDefaultDepthPercent, int gainPercent = kDefaultGainPercent)
        : LSPDelayModulation(delayMs, frequencyHz, depthPercent, gainPercent)
    {
    }

    LSoundSource OpenSource(LSoundSource& upstream) override;
    void GetName(char* text) const override;
    LSoundProcessType GetSoundProcessType() const override { return kSoundProcessTypeChorus; }
    // Carries over the four current values; the new object is returned as a raw pointer, so the
    // caller has to release it.
    LSoundProcess* GetNewCopy() const override { return new LSPChorus(delay, frequency, depth, gain); }

    int GetNumParameters() const override { return 4; }
    void SetParameterByIndex(int index, const void* value) override;
    void GetParameterByIndex(int index, LSoundProcessParameter* parameter) const override;
    using LSPDelayModulation::LoadFromSDF;
    // Declaring this overload would hide the inherited ones of the same name, hence the using
    // declaration before it.
    void LoadFromSDF(LSoundProcessChunks& chunks) override;

    void GetPresetsName(int index, char* text) const override;
    void SetPreset(int index) override;
    int GetIndexInPreset() const override;

private:
    static Row PresetRow(int index);
};
