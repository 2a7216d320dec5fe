/*
 * Turns a user percentage into a Q24 gain, saves and loads that gain, and opens a gain stage with
 * it. Percentages enter through SetParameterByIndex, which the presets use too, and come back
 * through GetPercentage, which undoes the truncation by rounding up. The stored chunk holds the
 * Q24 value itself, so loading needs no conversion.
 */
#include "LSPGain.h"

#include "LEffectMath.h"
#include "LSRCGain.h"
#include "LdB.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {
constexpr int kMinPercent = 1;
constexpr int kMaxPercent = 400;
constexpr double kQ24PerPercent = 167772.16;  // 2^24 / 100
// Higher than the 0x7FFF0 that LSPPeakLimit is given for 16-bit destinations, so a chain reporting
// this value gets a limiter stage there.
constexpr int kBoostedCeiling = 0x200000;     // reported above unity
} // namespace

const char* const LSPGain::szAdvancedAmplify[kPresetCount] = {"Quarter Volume", "Half Volume", "Double Volume",
                                                               "Triple Volume"};
const int LSPGain::iAmplifyValues[kPresetCount] = {25, 50, 200, 300};

LSoundSource LSPGain::OpenSource(LSoundSource& upstream)
{
    // At 100 % or less the peaks cannot grow, so the upstream's ceiling still holds.
    const int ceiling = gain > kUnityQ24 ? kBoostedCeiling : upstream.GetPeakCeiling();
    return LSoundSource(new LSRCGain(upstream, gain >> kGain512FromQ24Shift, ceiling));
}

void LSPGain::GetName(char* text) const
{
    std::strcpy(text, "Amplify");
}

int LSPGain::GetPercentage() const
{
    // 64-bit: gain x 100 leaves the int range above 128 %.
    const std::int64_t scaled = static_cast<std::int64_t>(gain) * 100;
    const std::int64_t whole = scaled / kUnityQ24;
    // Integer division cuts towards zero, which already rounds a negative value up, so just
    // positive remainders add one. 1 % is stored as 167772; times 100 that is 16777200, below
    // 2^24, so whole is 0 and the result is 1 again.
    return static_cast<int>(scaled > 0 && scaled % kUnityQ24 != 0 ? whole + 1 : whole);
}

void LSPGain::SetParameterByIndex(int index, const void* value)
{
    if (index != 0)
        return;
    int percent;
    // value must point at an int holding a percentage, not a Q24 gain.
    std::memcpy(&percent, value, sizeof percent);
    gain = LTruncToInt(percent * kQ24PerPercent);
}

void LSPGain::GetParameterByIndex(int index, LSoundProcessParameter* parameter) const
{
    if (index == 0)
        parameter->Set<int>(kParamInt32, "Gain Percentage", "%", kMinPercent, kMaxPercent, GetPercentage());
}

void LSPGain::SaveToSDF(LSoundProcessWriter& writer) const
{
    SaveBaseContainer(writer);
    writer.WriteInt(kGainChunkId, gain, kSDFNoIndex);
}

void LSPGain::LoadFromSDF(LSoundProcessReader& reader, LSoundProcessChunks& chunks)
{
    for (; chunks.IsValid() && reader.IsValid(); chunks.Next()) {
        switch (chunks->GetChunkID()) {
        case kGainChunkId: {
            int value = 0;
            LSoundProcessReadInt(*chunks, value);
            // Assigned whatever the read returned; the previous gain is not kept on purpose of a
            // failed read.
            gain = value;
            break;
        }
        case kSoundProcessBaseContainerId:
            LoadBaseContainer(reader, *chunks);
            break;
        default:  // kOldChunkId and chunks of later versions
            chunks->Skip();
        }
    }
}

void LSPGain::LoadFromSDF(LSoundProcessChunks& chunks)
{
    // Takes the current chunk without looking at its ID.
    if (chunks.IsValid())
        LSoundProcessReadInt(*chunks, gain);
}

void LSPGain::GetPresetsName(int index, char* text) const
{
    if (index >= 0 && index < kPresetCount)
        std::strcpy(text, szAdvancedAmplify[index]);
}

void LSPGain::SetPreset(int index)
{
    if (index >= 0 && index < kPresetCount)
        SetParameterByIndex(0, &iAmplifyValues[index]);
}

int LSPGain::GetIndexInPreset() const
{
    // Compares rounded percentages, so a gain of 49.5 % counts as 50 and reports "Half Volume".
    const int percent = GetPercentage();
    for (int i = 0; i < kPresetCount; ++i)
        if (iAmplifyValues[i] == percent)
            return i;
    return -1;
}
