/*
 * Holds an echo's gain and time and builds a stage from them when OpenSource wraps an upstream
 * source. The constructor, the indexed parameters, the presets and both load routes all end in the
 * same two fields. OpenSource hands the current values to the new stage; setting a field later
 * does not touch the stage already built.
 */
#include "LSPEcho.h"

#include "LEffectChunks.h"
#include "LEffectOscillator.h"
#include "LSRCEcho.h"

#include <cstring>

// The three tables are read side by side: index 1 is Cave, 40 percent and 400 ms, so an entry
// moved in one must move in all.
const char* const LSPEcho::szAdvancedEcho[kPresetCount] = {"Living Room", "Cave", "Grand Canyon"};
const int LSPEcho::iEchoValuesGain[kPresetCount] = {10, 40, 75};
const int LSPEcho::iEchoValuesTime[kPresetCount] = {50, 400, 750};

LSPEcho::LSPEcho(int gainPercent, LSoundTime echoTime)
    : gain(gainPercent), time(LClampSetting(echoTime.GetMilliseconds(), kMinTimeMs, kMaxTimeMs))
{
}

LSPEcho::~LSPEcho()
{
    stagePointer = nullptr;
    stage.Close();
}

int LSPEcho::ClampGain(int percent)
{
    return LClampSetting(percent, kMinGainPercent, kMaxGainPercent);
}

LSoundSource LSPEcho::OpenSource(LSoundSource& upstream)
{
    auto* made = new LSRCEcho(upstream, gain, time);
    stage = LSoundSource(made);
    // Only a borrowed view for GetStage; the handle in stage is what keeps the object alive.
    stagePointer = made;
    return stage;
}

void LSPEcho::GetName(char* text) const
{
    std::strcpy(text, "Echo");
}

void LSPEcho::SetParameterByIndex(int index, const void* value)
{
    int v;
    // Runs before the index is looked at, so value must point to a readable int even for an index
    // that is then ignored.
    std::memcpy(&v, value, sizeof v);
    if (index == 0)
        gain = ClampGain(v);
    else if (index == 1)
        time = v;
}

void LSPEcho::GetParameterByIndex(int index, LSoundProcessParameter* parameter) const
{
    if (index == 0)
        parameter->Set<int>(kParamInt32, "Gain", "%", kMinGainPercent, kMaxGainPercent, gain);
    else if (index == 1)
        parameter->Set<int>(kParamTime, "Time", "ms", kMinTimeMs, kMaxTimeMs, time);
}

void LSPEcho::SaveToSDF(LSoundProcessWriter& writer) const
{
    SaveBaseContainer(writer);
    writer.WriteInt(kGainChunkId, gain, kSDFNoIndex);
    writer.WriteInt(kTimeChunkId, time, kSDFNoIndex);
}

void LSPEcho::LoadFromSDF(LSoundProcessReader& reader, LSoundProcessChunks& chunks)
{
    LWalkEffectChunks(reader, chunks, [&](LSoundProcessChunk& base) { LoadBaseContainer(reader, base); },
                      [&](LSoundProcessChunk& chunk) {
                          switch (chunk.GetChunkID()) {
                          case kGainChunkId:
                              gain = ClampGain(LChunkIntOr(chunk, gain));
                              return true;
                          case kTimeChunkId:
                              time = LChunkIntOr(chunk, 0);
                              return true;
                          default:
                              return false;
                          }
                      });
}

void LSPEcho::LoadFromSDF(LSoundProcessChunks& chunks)
{
    if (!chunks.IsValid())
        return;
    int loadedGain = 0;
    LSoundProcessReadInt(*chunks, loadedGain);
    // With no second chunk the time takes the gain as read, before clamping: a lone 120 gives gain
    // 99 and time 120.
    int loadedTime = loadedGain;
    if (chunks.Next())
        LSoundProcessReadInt(*chunks, loadedTime);
    gain = ClampGain(loadedGain);
    time = loadedTime;
}

void LSPEcho::GetPresetsName(int index, char* text) const
{
    LCopyPresetName(szAdvancedEcho, kPresetCount, index, text);
}

void LSPEcho::SetPreset(int index)
{
    if (index < 0 || index >= kPresetCount)
        return;
    gain = iEchoValuesGain[index];
    time = iEchoValuesTime[index];
}

int LSPEcho::GetIndexInPreset() const
{
    // Both values must match exactly: 40 and 400 give 1, 40 and 401 give -1.
    for (int i = 0; i < kPresetCount; ++i)
        if (iEchoValuesGain[i] == gain && iEchoValuesTime[i] == time)
            return i;
    return -1;
}
