/*
 * Keeps the chorus settings and hands them to the stage that makes the sound: OpenSource builds an
 * LSRCChorus over the upstream source from the delay, frequency, depth and gain held at that
 * moment. Those four values can be reached by parameter index, loaded from saved chunks, or set
 * together from a preset row. The parameter order (gain, delay, frequency, depth) differs from the
 * chunk order (delay, frequency, depth, gain), so an index from one must not be used for the
 * other.
 */
#include "LSPChorus.h"

#include "LEffectChunks.h"
#include "LSRCChorus.h"

#include <cstring>

namespace {
// These limits are only reported through GetParameterByIndex; SetParameterByIndex stores values
// without clamping to them.
constexpr int kMinGainPercent = 1;
constexpr int kMaxGainPercent = 100;
constexpr int kMinDelayShownMs = 10;
constexpr double kMaxFrequencyShownHz = 2.0;
constexpr int kMaxDepthShownPercent = 30;
} // namespace

// The five tables run in parallel: one index picks a whole preset. Index 2, for instance, gives 40
// ms, 0.5 Hz, 5 % depth and 50 % gain, which differs from index 0 in the gain alone.
const char* const LSPChorus::szChorusPreset[kPresetCount] = {"Strong", "Medium", "Soft"};
const int LSPChorus::iChorusDelay[kPresetCount] = {40, 65, 40};
const double LSPChorus::dChorusMod[kPresetCount] = {0.5, 0.5, 0.5};
const int LSPChorus::iChorusDepth[kPresetCount] = {5, 5, 5};
const int LSPChorus::iChorusGain[kPresetCount] = {80, 80, 50};

LSoundSource LSPChorus::OpenSource(LSoundSource& upstream)
{
    return LSoundSource(new LSRCChorus(upstream, delay, frequency, depth, gain));
}

void LSPChorus::GetName(char* text) const
{
    std::strcpy(text, "Chorus");
}

void LSPChorus::SetParameterByIndex(int index, const void* value)
{
    switch (index) {
    case 0:
        // The caller's value must have the field's own type, since as many bytes as the field
        // holds are copied unchecked.
        std::memcpy(&gain, value, sizeof gain);
        break;
    case 1:
        std::memcpy(&delay, value, sizeof delay);
        break;
    case 2:
        std::memcpy(&frequency, value, sizeof frequency);
        break;
    case 3:
        std::memcpy(&depth, value, sizeof depth);
        break;
    default:
        break;
    }
}

void LSPChorus::GetParameterByIndex(int index, LSoundProcessParameter* parameter) const
{
    switch (index) {
    case 0:
        parameter->Set<int>(kParamInt32, "Gain Percentage", "%", kMinGainPercent, kMaxGainPercent, gain);
        break;
    case 1:
        parameter->Set<int>(kParamInt32, "Delay Time", "ms", kMinDelayShownMs, kMaxDelayMs, delay);
        break;
    case 2:
        parameter->Set<double>(kParamDouble, "Modulation Frequency", "Hz", 0.0, kMaxFrequencyShownHz, frequency);
        break;
    case 3:
        parameter->Set<int>(kParamInt32, "Modulation Depth", "%", 0, kMaxDepthShownPercent, depth);
        break;
    default:
        break;
    }
}

void LSPChorus::LoadFromSDF(LSoundProcessChunks& chunks)
{
    // Delay, frequency, depth, gain from consecutive chunks; a value that cannot be
    // read is kept, except the frequency, which becomes 0.
    if (chunks.IsValid())
        LSoundProcessReadInt(*chunks, delay);
    // Read in single precision and then assigned: 0.5 survives exactly, while 0.3 comes back as
    // the nearest float.
    float loadedFrequency = 0;
    if (chunks.Next())
        LSoundProcessReadFloat(*chunks, loadedFrequency);
    frequency = loadedFrequency;
    if (chunks.Next())
        LSoundProcessReadInt(*chunks, depth);
    if (chunks.Next())
        LSoundProcessReadInt(*chunks, gain);
}

LSPDelayModulation::Row LSPChorus::PresetRow(int index)
{
    return {iChorusDelay[index], dChorusMod[index], iChorusDepth[index], iChorusGain[index]};
}

void LSPChorus::GetPresetsName(int index, char* text) const
{
    LCopyPresetName(szChorusPreset, kPresetCount, index, text);
}

void LSPChorus::SetPreset(int index)
{
    // An index outside the table leaves the current settings untouched.
    if (index >= 0 && index < kPresetCount)
        ApplyRow(PresetRow(index));
}

int LSPChorus::GetIndexInPreset() const
{
    // The first matching row wins; -1 means the settings fit no preset.
    for (int i = 0; i < kPresetCount; ++i)
        if (MatchesRow(PresetRow(i)))
            return i;
    return -1;
}
