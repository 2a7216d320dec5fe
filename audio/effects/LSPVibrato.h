/*
 * Declares the vibrato's settings, a frequency in hertz and a depth in semitones, with their
 * ranges, presets and chunk ids. OpenSource hands the two values to the stage that does the sound
 * work, so this object handles no samples itself. Parameters, presets and loaders all write the
 * same two members.
 */
#pragma once

#include "LSoundProcess.h"

// "Vibrato": the pitch swings with a sine, by reading the sound through a delay
// line whose length swings; depth is the largest shift in semitones.
class LSPVibrato : public LSoundProcess {
public:
    static constexpr int kPresetCount = 3;
    static const char* const szPreset[kPresetCount];
    // Whole hertz, converted to double when a preset is set or compared.
    static const int iVibratoFreq[kPresetCount];      // Hz
    static const double dVibratoDepth[kPresetCount];  // semitones
    static constexpr double kDefaultFrequencyHz = 1.0;
    // Equal to the lowest depth of the range, so a default vibrato shifts the pitch by a hundredth
    // of a semitone at most.
    static constexpr double kDefaultDepthSemitones = 0.01;
    static constexpr double kMinFrequencyHz = 1.0;
    static constexpr double kMaxFrequencyHz = 15.0;
    static constexpr double kMinDepthSemitones = 0.01;
    static constexpr double kMaxDepthSemitones = 0.9;
    // Written into saved data: changing an id makes the loader by id pass over chunks saved under
    // the old one.
    static constexpr std::uint16_t kFrequencyChunkId = 8193;
    static constexpr std::uint16_t kDepthChunkId = 8194;
    static constexpr double kPresetTolerance = 0.01;

    explicit LSPVibrato(double frequencyHz = kDefaultFrequencyHz, double depthSemitones = kDefaultDepthSemitones)
        : frequency(frequencyHz), depth(depthSemitones)
    {
    }

    LSoundSource OpenSource(LSoundSource& upstream) override;
    void GetName(char* text) const override;
    LSoundProcessType GetSoundProcessType() const override { return kSoundProcessTypeVibrato; }
    // The copy carries the current values, and the caller has to delete it.
    LSoundProcess* GetNewCopy() const override { return new LSPVibrato(frequency, depth); }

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
    double GetDepth() const { return depth; }

private:
    double frequency;
    double depth;
};
