/*
 * Holds the flanger's settings as four values handed to LSPDelayModulation (delay, frequency,
 * depth, gain) and opens stages from them. Presets differ in gain alone, since delay, frequency
 * and depth are the constants below. The newest stage is held twice: as a handle that keeps it
 * alive and as a plain pointer to its concrete type.
 */
#pragma once

#include "LSPDelayModulation.h"

class LSRCFlanger;

// "Flanger": one voice read from a delay line whose length swings with a sine.
// Keeps the newest stage it built alive until it builds another or goes.
class LSPFlanger : public LSPDelayModulation {
public:
    static const char* const szFlangerPreset[kPresetCount];
    static const int iFlangerGain[kPresetCount];  // percent; the other values are fixed
    static constexpr int kPresetDelayMs = 5;
    static constexpr double kPresetFrequencyHz = 5.0;
    static constexpr int kPresetDepthPercent = 70;
    static constexpr int kDefaultGainPercent = 60;
    static constexpr int kMaxDelayMs = 100;
    static constexpr int kMaxDepthPercent = 100;
    static constexpr double kMaxFrequencyHz = 10.0;

    explicit LSPFlanger(int delayMs = kPresetDelayMs, double frequencyHz = kPresetFrequencyHz,
                        int depthPercent = kPresetDepthPercent, int gainPercent = kDefaultGainPercent)
        : LSPDelayModulation(delayMs, frequencyHz, depthPercent, gainPercent)
    {
    }
    ~LSPFlanger() override;

    LSoundSource OpenSource(LSoundSource& upstream) override;
    void GetName(char* text) const override;
    LSoundProcessType GetSoundProcessType() const override { return kSoundProcessTypeFlanger; }
    // Copies the four settings but not the stage, so GetStage() on a fresh copy is null.
    LSoundProcess* GetNewCopy() const override { return new LSPFlanger(delay, frequency, depth, gain); }

    int GetNumParameters() const override { return 4; }
    void SetParameterByIndex(int index, const void* value) override;
    void GetParameterByIndex(int index, LSoundProcessParameter* parameter) const override;
    using LSPDelayModulation::LoadFromSDF;
    // Overriding one overload hides the base's others by name, hence the using-declaration above.
    void LoadFromSDF(LSoundProcessChunks& chunks) override;

    void GetPresetsName(int index, char* text) const override;
    void SetPreset(int index) override;
    int GetIndexInPreset() const override;

    LSRCFlanger* GetStage() const { return stagePointer; }

private:
    static Row PresetRow(int index);

    LSoundSource stage;
    // Does not own: stage keeps the object alive, so the two have to change together.
    LSRCFlanger* stagePointer = nullptr;
};
