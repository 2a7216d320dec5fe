/*
 * Holds the delay, modulation frequency, depth and gain of a flanger and builds a stage from them
 * when OpenSource wraps an upstream source. Parameters, presets and loaded chunks all write the
 * same four settings. A preset is handled as a whole row, applied by SetPreset and compared by
 * GetIndexInPreset, so both use the same PresetRow.
 */
#include "LSPFlanger.h"

#include "LEffectChunks.h"
#include "LSRCFlanger.h"

#include <cstring>

const char* const LSPFlanger::szFlangerPreset[kPresetCount] = {"Strong", "Medium", "Soft"};
const int LSPFlanger::iFlangerGain[kPresetCount] = {100, 90, 50};

LSPFlanger::~LSPFlanger()
{
    stagePointer = nullptr;
    stage.Close();
}

LSoundSource LSPFlanger::OpenSource(LSoundSource& upstream)
{
    auto* made = new LSRCFlanger(upstream, delay, frequency, depth, gain);
    // The handle keeps the new stage alive; stagePointer only refers to it and is replaced along
    // with it.
    stage = LSoundSource(made);
    stagePointer = made;
    return stage;
}

void LSPFlanger::GetName(char* text) const
{
    std::strcpy(text, "Flanger");
}

void LSPFlanger::SetParameterByIndex(int index, const void* value)
{
    // Copies as many bytes as the chosen field has, so value must point to a value of that field's
    // own type. An unknown index changes nothing.
    switch (index) {
    case 0:
        std::memcpy(&delay, value, sizeof delay);
        break;
    case 1:
        std::memcpy(&frequency, value, sizeof frequency);
        break;
    case 2:
        std::memcpy(&depth, value, sizeof depth);
        break;
    case 3:
        std::memcpy(&gain, value, sizeof gain);
        break;
    default:
        break;
    }
}

void LSPFlanger::GetParameterByIndex(int index, LSoundProcessParameter* parameter) const
{
    switch (index) {
    case 0:
        parameter->Set<int>(kParamInt32, "Delay", "ms", 0, kMaxDelayMs, delay);
        break;
    case 1:
        parameter->Set<double>(kParamDouble, "Modulation Frequency", "Hz", 0.0, kMaxFrequencyHz, frequency);
        break;
    case 2:
        parameter->Set<int>(kParamInt32, "Modulation Depth", "%", 0, kMaxDepthPercent, depth);
        break;
    case 3:
        parameter->Set<int>(kParamInt32, "Gain", "%", 0, 100, gain);
        break;
    default:
        break;
    }
}

void LSPFlanger::LoadFromSDF(LSoundProcessChunks& chunks)
{
    // Delay, frequency, depth, gain from consecutive chunks; a delay or frequency
    // that cannot be read is 0, a depth or gain takes the integer read before it.
    int loadedDelay = 0;
    float loadedFrequency = 0;
    if (chunks.IsValid())
        LSoundProcessReadInt(*chunks, loadedDelay);
    if (chunks.Next())
        LSoundProcessReadFloat(*chunks, loadedFrequency);
    int loadedDepth = loadedDelay;
    if (chunks.Next())
        LSoundProcessReadInt(*chunks, loadedDepth);
    // Taken after the depth is read: a delay of 7 and a depth of 60 with no gain chunk give a gain
    // of 60.
    int loadedGain = loadedDepth;
    if (chunks.Next())
        LSoundProcessReadInt(*chunks, loadedGain);
    delay = loadedDelay;
    frequency = loadedFrequency;
    depth = loadedDepth;
    gain = loadedGain;
}

// The index is not checked here, so callers must keep it within 0..2. Rows differ only in gain:
// 100, 90 or 50.
LSPDelayModulation::Row LSPFlanger::PresetRow(int index)
{
    return {kPresetDelayMs, kPresetFrequencyHz, kPresetDepthPercent, iFlangerGain[index]};
}

void LSPFlanger::GetPresetsName(int index, char* text) const
{
    LCopyPresetName(szFlangerPreset, kPresetCount, index, text);
}

void LSPFlanger::SetPreset(int index)
{
    if (index >= 0 && index < kPresetCount)
        ApplyRow(PresetRow(index));
}

int LSPFlanger::GetIndexInPreset() const
{
    // The preset gains all differ, so at most one row can fit the current settings.
    for (int i = 0; i < kPresetCount; ++i)
        if (MatchesRow(PresetRow(i)))
            return i;
    return -1;
}
