/*
 * Keeps the tremolo's frequency and depth, opens a stage from them, and offers presets that set
 * both. Parameters arrive as raw bytes, saved values as chunks. The loader with a reader matches
 * chunks by ID in any order, while the other expects the frequency first and the depth second.
 */
#include "LSPTremolo.h"

#include "LEffectChunks.h"
#include "LSRCTremolo.h"

#include <cmath>
#include <cstring>

// The three arrays share one index: "Strong" is 12 Hz at 100 %, "Soft" 4 Hz at 50 %.
const char* const LSPTremolo::szPreset[kPresetCount] = {"Strong", "Medium", "Soft"};
const int LSPTremolo::iTremoloFreq[kPresetCount] = {12, 8, 4};
const unsigned short LSPTremolo::iTremoloDepth[kPresetCount] = {100, 75, 50};

LSoundSource LSPTremolo::OpenSource(LSoundSource& upstream)
{
    return LSoundSource(new LSRCTremolo(upstream, frequency, depth));
}

void LSPTremolo::GetName(char* text) const
{
    std::strcpy(text, "Tremolo");
}

void LSPTremolo::SetParameterByIndex(int index, const void* value)
{
    // value must point at an object of the field's own type, since as many bytes are copied as the
    // field holds.
    if (index == 0)
        std::memcpy(&frequency, value, sizeof frequency);
    else if (index == 1)
        std::memcpy(&depth, value, sizeof depth);
}

void LSPTremolo::GetParameterByIndex(int index, LSoundProcessParameter* parameter) const
{
    if (index == 0)
        parameter->Set<double>(kParamDouble, "Frequency", "Hz", kMinFrequencyHz, kMaxFrequencyHz, frequency);
    else if (index == 1)
        parameter->Set<unsigned short>(kParamUInt16, "Depth", "%", 0, kMaxDepthPercent, depth);
}

void LSPTremolo::SaveToSDF(LSoundProcessWriter& writer) const
{
    SaveBaseContainer(writer);
    // Frequency goes out as a float and depth as an int, so each needs the matching read in both
    // loaders.
    LSoundProcessWriteFloat(writer, kFrequencyChunkId, frequency);
    writer.WriteInt(kDepthChunkId, depth, kSDFNoIndex);
}

void LSPTremolo::LoadFromSDF(LSoundProcessReader& reader, LSoundProcessChunks& chunks)
{
    LWalkEffectChunks(reader, chunks, [&](LSoundProcessChunk& base) { LoadBaseContainer(reader, base); },
                      [&](LSoundProcessChunk& chunk) {
                          switch (chunk.GetChunkID()) {
                          case kFrequencyChunkId:
                              // The fallback is 0 for both settings rather than the value held
                              // before.
                              frequency = LChunkFloatOr(chunk, 0.0);
                              return true;
                          case kDepthChunkId:
                              depth = static_cast<unsigned short>(LChunkIntOr(chunk, 0));
                              return true;
                          default:
                              return false;
                          }
                      });
}

void LSPTremolo::LoadFromSDF(LSoundProcessChunks& chunks)
{
    // Both locals start at 0 and are stored at the end in any case. With a single chunk of 8 the
    // result is 8 Hz and depth 0, not the earlier depth.
    float loadedFrequency = 0;
    int loadedDepth = 0;
    if (chunks.IsValid())
        LSoundProcessReadFloat(*chunks, loadedFrequency);
    // Advances to the second chunk; the first was already current on entry.
    if (chunks.Next())
        LSoundProcessReadInt(*chunks, loadedDepth);
    frequency = loadedFrequency;
    depth = static_cast<unsigned short>(loadedDepth);
}

void LSPTremolo::GetPresetsName(int index, char* text) const
{
    LCopyPresetName(szPreset, kPresetCount, index, text);
}

void LSPTremolo::SetPreset(int index)
{
    // Tested first, so a bad index cannot leave a mix of old and new values.
    if (index < 0 || index >= kPresetCount)
        return;
    frequency = iTremoloFreq[index];
    depth = iTremoloDepth[index];
}

int LSPTremolo::GetIndexInPreset() const
{
    for (int i = 0; i < kPresetCount; ++i)
        if (std::fabs(frequency - iTremoloFreq[i]) <= kPresetTolerance && depth == iTremoloDepth[i])
            return i;
    return -1;
}
