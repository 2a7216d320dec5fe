#pragma once

#include "LSoundProcess.h"

// "Doppler": the track as a source passing the listener at constant speed along a
// straight line: the pitch is raised while it approaches and lowered once it has
// passed, and with the envelope on the level follows the distance. The stage plays
// the track through a variable-rate stage (LSRCVarPitchShift) whose rate of every
// frame it gives (LSRCDoppler::GetRatiosCallback).
class LSPDoppler : public LSoundProcess {
public:
    static constexpr int kPresetCount = 3;
    static const char* const szPreset[kPresetCount];
    static const int iDopplerVelocity[kPresetCount];          // km/h
    static const unsigned short iDopplerHorzPos[kPresetCount];  // percent
    static const unsigned short iDopplerVertPos[kPresetCount];  // metres
    static constexpr double kMetresPerSecondPerKmh = 0.2777777777777778;
    static constexpr double kKmhPerMetresPerSecond = 3.6;
    static constexpr double kDefaultVelocityKmh = 1.0;
    static constexpr double kMinVelocityKmh = 1.0;
    static constexpr double kMaxVelocityKmh = 1000.0;
    static constexpr unsigned short kMaxHorizontalPercent = 100;
    static constexpr unsigned short kMinVerticalMetres = 1;
    static constexpr unsigned short kMaxVerticalMetres = 100;
    static constexpr std::uint16_t kVelocityChunkId = 8193;
    static constexpr std::uint16_t kHorizontalChunkId = 8194;
    static constexpr std::uint16_t kVerticalChunkId = 8195;
    static constexpr std::uint16_t kEnvelopeChunkId = 8196;
    static constexpr double kPresetToleranceKmh = 0.01;

    // velocity in metres per second.
    explicit LSPDoppler(double velocityMetresPerSecond = kDefaultVelocityKmh * kMetresPerSecondPerKmh,
                        unsigned short horizontalPercent = 0, unsigned short verticalMetres = kMinVerticalMetres,
                        bool envelopeChange = true)
        : velocity(velocityMetresPerSecond),
          horizontal(horizontalPercent),
          vertical(verticalMetres),
          envelope(envelopeChange)
    {
    }

    LSoundSource OpenSource(LSoundSource& upstream) override;
    void GetName(char* text) const override;
    LSoundProcessType GetSoundProcessType() const override { return kSoundProcessTypeDoppler; }
    LSoundProcess* GetNewCopy() const override { return new LSPDoppler(velocity, horizontal, vertical, envelope); }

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

    double GetVelocity() const { return velocity; }
    unsigned short GetHorizontal() const { return horizontal; }
    unsigned short GetVertical() const { return vertical; }
    bool GetEnvelope() const { return envelope; }

private:
    double velocity;  // m/s
    unsigned short horizontal;
    unsigned short vertical;
    bool envelope;
};
