/*
 * Describes the reverb effect: four settings, each reachable by parameter index, by saved chunk
 * and by getter. OpenSource passes the current values to a new stage. The field types matter
 * beyond storage, because SetParameterByIndex copies raw bytes whose number follows from them.
 */
#pragma once

#include "LSoundProcess.h"
#include "LdB.h"

// "Reverb": the diffuse tail of a room. decay (ms) sets the room size, diffusion
// (0..100) the damping of the tail, wet and dry the levels in whole decibels.
class LSPReverb3 : public LSoundProcess {
public:
    static constexpr int kPresetCount = 4;
    // The three preset arrays share one index; a preset also resets wet and dry to 0 dB.
    static const char* const szAdvancedReverb3[kPresetCount];
    static const int iReverb3Time[kPresetCount];        // decay, ms
    static const int iReverb3Diffusion[kPresetCount];

    static constexpr int kDefaultDecayMs = 100;
    static constexpr unsigned char kDefaultDiffusion = 20;
    static constexpr int kMinDecayMs = 1;
    // The minimum and maximum are reported by GetParameterByIndex; the setter and the loaders
    // store what they are given.
    static constexpr int kMaxDecayMs = 4000;
    static constexpr unsigned char kMaxDiffusion = 100;
    // These IDs have meaning within this effect alone: LSPGain uses 8193 for something else. Saved
    // settings depend on them, so they have to stay as they are.
    static constexpr std::uint16_t kDecayChunkId = 8193;
    static constexpr std::uint16_t kDiffusionChunkId = 8194;
    static constexpr std::uint16_t kWetChunkId = 8195;
    static constexpr std::uint16_t kDryChunkId = 8196;

    // The level defaults are decibels, so 0 leaves wet and dry at full amplitude. In the
    // initialiser list the name in brackets is the parameter, which hides the field.
    explicit LSPReverb3(int decayMs = kDefaultDecayMs, unsigned char diffusion = kDefaultDiffusion,
                        LdB<signed char> wet = 0, LdB<signed char> dry = 0)
        : decay(decayMs), diffusion(diffusion), wet(wet), dry(dry)
    {
    }

    LSoundSource OpenSource(LSoundSource& upstream) override;
    void GetName(char* text) const override;
    LSoundProcessType GetSoundProcessType() const override { return kSoundProcessTypeReverb; }
    LSoundProcess* GetNewCopy() const override { return new LSPReverb3(decay, diffusion, wet, dry); }

    int GetNumParameters() const override { return 4; }
    // Index 0 takes an int, 1 an unsigned char, 2 and 3 a signed char in decibels.
    void SetParameterByIndex(int index, const void* value) override;
    void GetParameterByIndex(int index, LSoundProcessParameter* parameter) const override;

    void SaveToSDF(LSoundProcessWriter& writer) const override;
    void LoadFromSDF(LSoundProcessReader& reader, LSoundProcessChunks& chunks) override;
    // Positional form: expects decay, diffusion, wet and dry in that order and ignores IDs.
    void LoadFromSDF(LSoundProcessChunks& chunks) override;

    int GetNumPresets() const override { return kPresetCount; }
    void GetPresetsName(int index, char* text) const override;
    void SetPreset(int index) override;
    int GetIndexInPreset() const override;

    int GetDecay() const { return decay; }
    unsigned char GetDiffusion() const { return diffusion; }
    LdB<signed char> GetWet() const { return wet; }
    LdB<signed char> GetDry() const { return dry; }

    // The stored form of a level: its Q24 amplitude, and back (0 is -127 dB).
    static int LevelToStored(LdB<signed char> level);
    static LdB<signed char> LevelFromStored(int amplitudeQ24);

private:
    int decay;
    unsigned char diffusion;
    LdB<signed char> wet;
    LdB<signed char> dry;
};
