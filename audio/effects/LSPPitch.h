#pragma once

#include "LSPPitchSpeed.h"

// The pitch shifter ("Pitch Shifter", type 14): varispeed by the ratio, then the
// phase vocoder brings the duration back, so only the pitch changes.
class LSPPitch : public LSPPitchSpeed {
public:
    static constexpr double kShiftMinimum = 0.6;

    // flag: given to the rate converter and, as its positions flag, to the vocoder.
    explicit LSPPitch(double pitchRatio = 1.0, bool flag = true) : LSPPitchSpeed(pitchRatio, flag) {}

    // A ratio at or below 0.1 becomes 0.1 in these settings.
    LSoundSource OpenSource(LSoundSource& source) override;
    LSoundProcessType GetSoundProcessType() const override { return kSoundProcessTypePitch; }
    LSoundProcess* GetNewCopy() const override { return new LSPPitch(ratio, exactRatio); }
    void GetParameterByIndex(int index, LSoundProcessParameter* parameter) const override;
    // The older form: the ratio is the chunk after the current one.
    void LoadFromSDF(LSoundProcessChunks& chunks) override;
    using LSPPitchSpeed::LoadFromSDF;
};
