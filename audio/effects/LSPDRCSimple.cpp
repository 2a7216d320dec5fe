/*
 * Holds the compressor's settings, offers them as five indexed parameters, stores them in chunks
 * and builds the stage that applies them. The slope is kept as a factor while the parameters speak
 * of ratios, so edits and displays convert between the two. The constructor, the parameter setter
 * and both loaders hand new factors to SetFactor, which keeps the old one when the new one is
 * unusable.
 */
#include "LSPDRCSimple.h"

#include "LEffectMath.h"
#include "LSRCCompressorSimple.h"

#include <cmath>
#include <cstring>

namespace {
constexpr signed char kLowestDb = -60;
constexpr signed char kHighestDb = 0;
constexpr double kLowestRatio = 1.0;
constexpr double kHighestRatio = 5.0;
constexpr int kShortestMs = 1;
constexpr int kLongestMs = 1000;
constexpr signed char kFlatThresholdDb = -59;  // below this with no slope and no limit: flat
} // namespace

LSPDRCSimple::LSPDRCSimple()
    : LSPDRCSimple(kDefaultThresholdDb, FactorFromRatio(kDefaultRatio), kDefaultAttackMs, kDefaultReleaseMs,
                   kDefaultLimitDb)
{
}

LSPDRCSimple::LSPDRCSimple(LdB<signed char> thresholdDb, double slopeFactor, int attackMs, int releaseMs,
                           LdB<signed char> limitDb)
    : threshold(thresholdDb), factor(FactorFromRatio(kDefaultRatio)), attack(attackMs), release(releaseMs),
      limit(limitDb)
{
    // The initializer list has already put the default factor in place, so a slopeFactor refused
    // here still leaves a usable value.
    SetFactor(slopeFactor);
}

double LSPDRCSimple::FactorFromRatio(double ratio)
{
    // Ratio 1 gives 10^-0.05, about 0.891, and ratio 5 gives 10^-0.25, about 0.562: a higher ratio
    // is a smaller factor. A ratio so large that the power underflows to 0 is turned down by
    // SetFactor.
    return std::pow(10.0, -0.05 * ratio);
}

double LSPDRCSimple::RatioFromFactor(double slopeFactor)
{
    return -20.0 * std::log10(slopeFactor);
}

bool LSPDRCSimple::SetFactor(double newFactor)
{
    // The isfinite test is needed beside the sign test, because a NaN compares false with 0 and
    // would otherwise be stored.
    if (!std::isfinite(newFactor) || newFactor <= 0)
        return false;
    factor = newFactor;
    return true;
}

signed char LSPDRCSimple::DecibelsFromAmplitude(int amplitude)
{
    if (amplitude <= 0)
        return kWholeDecibelsLowest;
    // Truncation drops the fraction toward zero, so half a decibel is first added away from zero
    // to round to the nearest. Half of full scale is -6.02 dB, becomes -6.52 and truncates to -6.
    const double half = amplitude < kQ24One ? -0.5 : 0.5;
    const double dB = std::trunc(20.0 * std::log10(amplitude / kQ24OneDouble) + half);
    return LRoundWholeDecibels(dB);
}

LSoundSource LSPDRCSimple::OpenSource(LSoundSource& upstream)
{
    // All three conditions must hold, the factor exactly. The default ratio 1 gives about 0.891,
    // so default settings get a stage.
    const bool flat = threshold.Get() < kFlatThresholdDb && limit.Get() >= 0 && factor == 1.0;
    if (bypass || flat)
        return upstream;
    return LSoundSource(new LSRCCompressorSimple(upstream, threshold, factor, attack, release, limit));
}

void LSPDRCSimple::GetName(char* text) const
{
    std::strcpy(text, "Compressor");
}

LSoundProcess* LSPDRCSimple::GetNewCopy() const
{
    return new LSPDRCSimple(threshold, FactorFromRatio(RatioFromFactor(factor)), attack, release, limit);
}

void LSPDRCSimple::SetParameterByIndex(int index, const void* value)
{
    // The value is untyped: the caller must pass a signed char for 0 and 3, a double for 1 and an
    // int for 2 and 4, the same types GetParameterByIndex reports.
    switch (index) {
    case 0: {
        signed char dB;
        std::memcpy(&dB, value, 1);
        threshold = dB;
        break;
    }
    case 1: {
        double ratio;
        std::memcpy(&ratio, value, sizeof ratio);
        SetFactor(FactorFromRatio(ratio));
        break;
    }
    case 2:
        std::memcpy(&attack, value, sizeof attack);
        break;
    case 3: {
        signed char dB;
        std::memcpy(&dB, value, 1);
        limit = dB;
        break;
    }
    case 4:
        std::memcpy(&release, value, sizeof release);
        break;
    default:
        break;
    }
}

void LSPDRCSimple::GetParameterByIndex(int index, LSoundProcessParameter* parameter) const
{
    switch (index) {
    case 0:
        parameter->Set<signed char>(kParamDecibels, "Threshold", "dB", kLowestDb, kHighestDb, threshold.Get());
        break;
    case 1: {
        const double ratio = RatioFromFactor(factor);
        // The negated comparison sends a NaN to the lowest ratio too. Only the shown number is
        // clamped: a factor of 1.0 is ratio 0 and shows as 1, while the member stays 1.0.
        const double shown = !(ratio >= kLowestRatio) ? kLowestRatio : (ratio > kHighestRatio ? kHighestRatio : ratio);
        parameter->Set<double>(kParamDouble, "Ratio", "", kLowestRatio, kHighestRatio, shown);
        break;
    }
    case 2:
        parameter->Set<int>(kParamTime, "Attack Time", "", kShortestMs, kLongestMs, attack);
        break;
    case 3:
        parameter->Set<signed char>(kParamDecibels, "Limit", "dB", kLowestDb, kHighestDb, limit.Get());
        break;
    case 4:
        parameter->Set<int>(kParamTime, "Release Time", "", kShortestMs, kLongestMs, release);
        break;
    default:
        break;
    }
}

void LSPDRCSimple::SaveToSDF(LSoundProcessWriter& writer) const
{
    SaveBaseContainer(writer);
    // Threshold and limit are stored as linear amplitudes, not decibels; the loaders turn them
    // back with DecibelsFromAmplitude.
    writer.WriteInt(kThresholdChunkId, threshold.GetAmplitudeQ24(), kSDFNoIndex);
    LSoundProcessWriteFloat(writer, kFactorChunkId, factor);
    writer.WriteInt(kAttackChunkId, attack, kSDFNoIndex);
    writer.WriteInt(kReleaseChunkId, release, kSDFNoIndex);
    writer.WriteInt(kLimitChunkId, limit.GetAmplitudeQ24(), kSDFNoIndex);
}

void LSPDRCSimple::LoadFromSDF(LSoundProcessReader& reader, LSoundProcessChunks& chunks)
{
    for (; chunks.IsValid() && reader.IsValid(); chunks.Next()) {
        // Starts at 0 for each chunk, so a value read for one setting can't carry over into the
        // next. Chunks are told apart by id: their order is free, and a setting without a chunk
        // keeps its value.
        int value = 0;
        switch (chunks->GetChunkID()) {
        case kThresholdChunkId:
            LSoundProcessReadInt(*chunks, value);
            threshold = DecibelsFromAmplitude(value);
            break;
        case kLimitChunkId:
            LSoundProcessReadInt(*chunks, value);
            limit = DecibelsFromAmplitude(value);
            break;
        case kFactorChunkId: {
            float stored = 0;
            LSoundProcessReadFloat(*chunks, stored);
            SetFactor(stored);
            break;
        }
        case kAttackChunkId:
            LSoundProcessReadInt(*chunks, value);
            attack = value;
            break;
        case kReleaseChunkId:
            LSoundProcessReadInt(*chunks, value);
            release = value;
            break;
        case kSoundProcessBaseContainerId:
            LoadBaseContainer(reader, *chunks);
            break;
        default:  // kOldChunkId1, kOldChunkId2 and chunks of later versions
            chunks->Skip();
        }
    }
}

void LSPDRCSimple::LoadFromSDF(LSoundProcessChunks& chunks)
{
    // Four successive chunks; a short one repeats the integer read before it.
    int scratch = 0;
    auto next = [&](bool first) {
        // The first call reads the chunk the list already stands on; later calls must advance
        // before reading.
        if ((first || chunks.Next()) && chunks.IsValid())
            LSoundProcessReadInt(*chunks, scratch);
        return scratch;
    };
    // Here position alone tells the settings apart, so the calls must stay in the order threshold,
    // factor, attack, limit. Release has no place in this layout and keeps its value.
    threshold = DecibelsFromAmplitude(next(true));
    const int factorBits = next(false);
    float stored;
    // The lambda yields integers, so the factor arrives as the bit pattern of a float and is
    // copied over, not converted.
    std::memcpy(&stored, &factorBits, sizeof stored);
    SetFactor(stored);
    attack = next(false);
    limit = DecibelsFromAmplitude(next(false));
}
