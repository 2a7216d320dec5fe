/*
 * Passes the stored frequency and depth to a new LSRCVibrato stage, and moves the same two values
 * to and from parameters, saved chunks and presets. One loader finds the values by chunk id, the
 * other takes them by position and so depends on the order in which SaveToSDF writes them.
 */
#include "LSPVibrato.h"

#include "LEffectChunks.h"
#include "LSRCVibrato.h"

#include <cmath>
#include <cstring>

const char* const LSPVibrato::szPreset[kPresetCount] = {"Strong", "Medium", "Soft"};
const int LSPVibrato::iVibratoFreq[kPresetCount] = {10, 6, 3};
const double LSPVibrato::dVibratoDepth[kPresetCount] = {0.9, 0.5, 0.25};

LSoundSource LSPVibrato::OpenSource(LSoundSource& upstream)
{
    return LSoundSource(new LSRCVibrato(upstream, frequency, depth));
}

void LSPVibrato::GetName(char* text) const
{
    // The caller's buffer needs at least 8 bytes, the terminating zero included.
    std::strcpy(text, "Vibrato");
}

void LSPVibrato::SetParameterByIndex(int index, const void* value)
{
    // For both indices value must point to a double; other indices change nothing.
    if (index == 0)
        std::memcpy(&frequency, value, sizeof frequency);
    else if (index == 1)
        std::memcpy(&depth, value, sizeof depth);
}

void LSPVibrato::GetParameterByIndex(int index, LSoundProcessParameter* parameter) const
{
    // The units are part of the names.
    if (index == 0)
        parameter->Set<double>(kParamDouble, "Frequency (Hz)", "", kMinFrequencyHz, kMaxFrequencyHz, frequency);
    else if (index == 1)
        parameter->Set<double>(kParamDouble, "Depth (Semitone)", "", kMinDepthSemitones, kMaxDepthSemitones, depth);
}

void LSPVibrato::SaveToSDF(LSoundProcessWriter& writer) const
{
    SaveBaseContainer(writer);
    LSoundProcessWriteFloat(writer, kFrequencyChunkId, frequency);
    LSoundProcessWriteFloat(writer, kDepthChunkId, depth);
}

void LSPVibrato::LoadFromSDF(LSoundProcessReader& reader, LSoundProcessChunks& chunks)
{
    // A setting whose chunk never turns up keeps the value it had before the load.
    LWalkEffectChunks(reader, chunks, [&](LSoundProcessChunk& base) { LoadBaseContainer(reader, base); },
                      [&](LSoundProcessChunk& chunk) {
                          switch (chunk.GetChunkID()) {
                          case kFrequencyChunkId:
                              frequency = LChunkFloatOr(chunk, 0.0);
                              return true;
                          case kDepthChunkId:
                              depth = LChunkFloatOr(chunk, 0.0);
                              return true;
                          default:
                              return false;
                          }
                      });
}

void LSPVibrato::LoadFromSDF(LSoundProcessChunks& chunks)
{
    // Unlike the loader by id, a missing chunk leaves 0 here, not the old value.
    float loadedFrequency = 0;
    float loadedDepth = 0;
    if (chunks.IsValid())
        LSoundProcessReadFloat(*chunks, loadedFrequency);
    if (chunks.Next())
        LSoundProcessReadFloat(*chunks, loadedDepth);
    frequency = loadedFrequency;
    depth = loadedDepth;
}

void LSPVibrato::GetPresetsName(int index, char* text) const
{
    LCopyPresetName(szPreset, kPresetCount, index, text);
}

void LSPVibrato::SetPreset(int index)
{
    if (index < 0 || index >= kPresetCount)
        return;
    frequency = iVibratoFreq[index];
    depth = dVibratoDepth[index];
}

int LSPVibrato::GetIndexInPreset() const
{
    // The first match wins: 6 Hz with 0.505 semitones is within 0.01 of "Medium" and gives 1. The
    // tolerance also absorbs the trip through float, which turns 0.9 into about 0.89999998.
    for (int i = 0; i < kPresetCount; ++i)
        if (std::fabs(frequency - iVibratoFreq[i]) <= kPresetTolerance &&
            std::fabs(depth - dVibratoDepth[i]) <= kPresetTolerance)
            return i;
    return -1;
}
