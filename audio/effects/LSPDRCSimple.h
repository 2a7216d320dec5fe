#pragma once

#include "LSoundProcess.h"
#include "LdB.h"

// "Compressor": lowers loud passages along a curve set by threshold, ratio and limit,
// moving its gain at the attack and release speeds. The slope factor is the gain per
// decibel above the threshold: ratio r gives 10^(-r / 20).
class LSPDRCSimple : public LSoundProcess {
public:
    static constexpr signed char kDefaultThresholdDb = -60;
    static constexpr double kDefaultRatio = 1.0;
    static constexpr int kDefaultAttackMs = 20;
    static constexpr int kDefaultReleaseMs = 500;
    static constexpr signed char kDefaultLimitDb = 0;

    static constexpr std::uint16_t kThresholdChunkId = 8192;
    static constexpr std::uint16_t kFactorChunkId = 8193;
    static constexpr std::uint16_t kAttackChunkId = 8194;
    static constexpr std::uint16_t kLimitChunkId = 8195;
    static constexpr std::uint16_t kOldChunkId1 = 8196;
    static constexpr std::uint16_t kOldChunkId2 = 8197;
    static constexpr std::uint16_t kReleaseChunkId = 8198;

    LSPDRCSimple();
    LSPDRCSimple(LdB<signed char> threshold, double factor, int attackMs, int releaseMs, LdB<signed char> limit);

    // The upstream itself when bypassed or when the curve is flat; else a stage.
    LSoundSource OpenSource(LSoundSource& upstream) override;
    void GetName(char* text) const override;
    LSoundProcessType GetSoundProcessType() const override { return kSoundProcessTypeCompressor; }
    LSoundProcess* GetNewCopy() const override;

    int GetNumParameters() const override { return 5; }
    void SetParameterByIndex(int index, const void* value) override;
    void GetParameterByIndex(int index, LSoundProcessParameter* parameter) const override;

    void SaveToSDF(LSoundProcessWriter& writer) const override;
    void LoadFromSDF(LSoundProcessReader& reader, LSoundProcessChunks& chunks) override;
    void LoadFromSDF(LSoundProcessChunks& chunks) override;

    LdB<signed char> GetThreshold() const { return threshold; }
    double GetFactor() const { return factor; }
    int GetAttack() const { return attack; }
    int GetRelease() const { return release; }
    LdB<signed char> GetLimit() const { return limit; }

    // A factor must be finite and above 0 (a ratio that maps to 0 or infinity would
    // break the curve); others are refused and the old factor stays. True when taken.
    bool SetFactor(double newFactor);
    static double FactorFromRatio(double ratio);
    static double RatioFromFactor(double factor);
    // Whole decibels of a Q24 amplitude as stored in files (-127 for 0 or less).
    static signed char DecibelsFromAmplitude(int amplitude);

private:
    LdB<signed char> threshold;
    double factor;
    int attack;
    int release;
    LdB<signed char> limit;
};
