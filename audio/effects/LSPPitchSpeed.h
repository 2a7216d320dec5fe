#pragma once

#include "LSoundProcess.h"

// The varispeed of a turntable ("Pitch Shifter", type 13): resamples the sound to
// rate / ratio and plays it at the sound's own rate, so speed and pitch change
// together by the ratio. The deck's tempo stage without pitch lock.
class LSPPitchSpeed : public LSoundProcess {
public:
    static constexpr double kLowestRatio = 0.1;
    static constexpr double kParameterMinimum = static_cast<float>(0.1);  // 0.1 in single precision
    static constexpr double kParameterMaximum = 2.0;
    static constexpr std::uint16_t kRatioChunkId = 8192;

    // flag: exact rate ratio when true; a clear flag lets the converter approximate it
    // by a fraction with a small denominator.
    explicit LSPPitchSpeed(double speedRatio = 1.0, bool flag = true) : ratio(speedRatio), exactRatio(flag) {}

    LSoundSource OpenSource(LSoundSource& source) override;
    void GetName(char* text) const override;
    LSoundProcessType GetSoundProcessType() const override { return kSoundProcessTypePitchSpeed; }
    LSoundProcess* GetNewCopy() const override { return new LSPPitchSpeed(ratio, exactRatio); }

    int GetNumParameters() const override { return 1; }
    void SetParameterByIndex(int index, const void* value) override;
    void GetParameterByIndex(int index, LSoundProcessParameter* parameter) const override;

    // The ratio is stored as a float beside the base container; the flag is not stored.
    void SaveToSDF(LSoundProcessWriter& writer) const override;
    void LoadFromSDF(LSoundProcessReader& reader, LSoundProcessChunks& chunks) override;
    void LoadFromSDF(LSoundProcessChunks& chunks) override;

    double GetRatio() const { return ratio; }
    void SetRatio(double value) { ratio = value; }
    bool GetFlag() const { return exactRatio; }

protected:
    void DescribeRatio(LSoundProcessParameter* parameter, const char* name, double minimum) const;

    double ratio;
    bool exactRatio;
};
