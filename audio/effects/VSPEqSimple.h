#pragma once

#include "LSPEqSimple.h"

#include <array>

// The "7 Band Equalizer" of the deck effects: seven peaking bands at fixed centres
// whose gains are its seven parameters.
class VSPEqSimple : public LSPEqSimple {
public:
    static constexpr int kBandCount = 7;
    static const int arCentreFrequencies[kBandCount];  // Hz
    static constexpr float kBandWidth = 5.0f;
    static constexpr signed char kMinGainDb = -127;
    static constexpr signed char kMaxGainDb = 12;
    using Gains = std::array<LdB<signed char>, kBandCount>;

    // Flat: every band at 0 dB.
    VSPEqSimple();
    explicit VSPEqSimple(const Gains& gains);

    void GetName(char* text) const override;
    LSoundProcess* GetNewCopy() const override { return new VSPEqSimple(attenuation); }

    int GetNumParameters() const override { return kBandCount; }
    // The gain byte of band index (not clamped); other indices do nothing.
    void SetParameterByIndex(int index, const void* value) override;
    void GetParameterByIndex(int index, LSoundProcessParameter* parameter) const override;

    void LoadFromSDF(LSoundProcessReader& reader, LSoundProcessChunks& chunks) override;
    void LoadFromSDF(LSoundProcessChunks& chunks) override;

    // Band index (counted along the list) takes attenuation[index].
    void UpdateAttenuation(unsigned long index);
    // The gains of the first seven bands become the attenuation values.
    void UpdateBandsAttenuation();

    const Gains& GetAttenuation() const { return attenuation; }

private:
    Gains attenuation = {};
};
