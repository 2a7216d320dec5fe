/*
 * Declares the four settings of the wah-wah with their defaults, ranges, presets and chunk ids.
 * The object only keeps the settings: OpenSource hands them to the stage that filters the sound.
 * Constructor, parameters, presets and loaders write the same four members, and the preset index
 * is worked out from them on request, not stored.
 */
#pragma once

#include "LSoundProcess.h"

// "Wah-Wah": a resonant band-pass whose centre sweeps in a triangle between
// (1 - depth) and (1 + depth) times the centre frequency, wah frequency times a
// second there and back.
class LSPWahwah : public LSoundProcess {
public:
    static constexpr int kPresetCount = 3;
    static const char* const szPreset[kPresetCount];
    // The preset tables are parallel: a new preset needs an entry in each of them and a higher
    // kPresetCount.
    static const unsigned short iWahResonance[kPresetCount];   // percent
    static const unsigned short iWahDepth[kPresetCount];       // percent
    static const unsigned short iWahCenterFreq[kPresetCount];  // Hz
    static const double iWahFreq[kPresetCount];                // Hz
    // The four defaults equal the "Strong" preset, so GetIndexInPreset gives 0 for a default
    // object.
    static constexpr unsigned short kDefaultResonance = 75;
    // At 100 percent around 500 Hz the centre sweeps from 0 to 1000 Hz.
    static constexpr unsigned short kDefaultDepth = 100;
    static constexpr unsigned short kDefaultCenterHz = 500;
    static constexpr double kDefaultWahHz = 5.0;
    static constexpr unsigned short kMinResonance = 1;
    static constexpr unsigned short kMaxResonance = 100;
    static constexpr unsigned short kMinDepth = 1;
    static constexpr unsigned short kMaxDepth = 100;
    static constexpr unsigned short kMaxCenterHz = 5000;
    // One sweep there and back takes 1000 seconds at this rate and a tenth of a second at the
    // maximum.
    static constexpr double kMinWahHz = 0.001;
    static constexpr double kMaxWahHz = 10.0;
    // The ids are part of the saved data, so they have to stay fixed for stored settings to load.
    static constexpr std::uint16_t kResonanceChunkId = 8193;
    static constexpr std::uint16_t kDepthChunkId = 8194;
    static constexpr std::uint16_t kCenterChunkId = 8195;
    static constexpr std::uint16_t kWahFrequencyChunkId = 8196;
    static constexpr double kPresetTolerance = 0.01;

    explicit LSPWahwah(unsigned short resonancePercent = kDefaultResonance, unsigned short depthPercent = kDefaultDepth,
                       unsigned short centerHz = kDefaultCenterHz, double wahHz = kDefaultWahHz)
        : resonance(resonancePercent), depth(depthPercent), centerFrequency(centerHz), wahFrequency(wahHz)
    {
    }

    LSoundSource OpenSource(LSoundSource& upstream) override;
    void GetName(char* text) const override;
    LSoundProcessType GetSoundProcessType() const override { return kSoundProcessTypeWahwah; }
    LSoundProcess* GetNewCopy() const override
    {
        return new LSPWahwah(resonance, depth, centerFrequency, wahFrequency);
    }

    int GetNumParameters() const override { return 4; }
    void SetParameterByIndex(int index, const void* value) override;
    void GetParameterByIndex(int index, LSoundProcessParameter* parameter) const override;

    void SaveToSDF(LSoundProcessWriter& writer) const override;
    void LoadFromSDF(LSoundProcessReader& reader, LSoundProcessChunks& chunks) override;
    void LoadFromSDF(LSoundProcessChunks& chunks) override;

    int GetNumPresets() const override { return kPresetCount; }
    void GetPresetsName(int index, char* text) const override;
    void SetPreset(int index) override;
    int GetIndexInPreset() const override;

    unsigned short GetResonance() const { return resonance; }
    unsigned short GetDepth() const { return depth; }
    unsigned short GetCenterFrequency() const { return centerFrequency; }
    double GetWahFrequency() const { return wahFrequency; }

private:
    // SetParameterByIndex copies as many bytes as the member has, so changing a member's type also
    // changes what callers must pass.
    unsigned short resonance;
    unsigned short depth;
    unsigned short centerFrequency;
    double wahFrequency;
};
