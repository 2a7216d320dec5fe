/*
 * Passes resonance, depth, centre frequency and wah frequency to a new LSRCWahwah stage, and moves
 * these four values to and from parameters, saved chunks and presets. Their order is the same
 * throughout: parameter index, order of saving and order of the loader by position. The first
 * three are unsigned shorts and the last is a double, so parameter access and the chunk calls
 * treat it separately.
 */
#include "LSPWahwah.h"

#include "LEffectChunks.h"
#include "LSRCWahwah.h"

#include <cmath>
#include <cstring>

// Entries at the same index form one preset: index 0 is "Strong" with 75 %, 100 %, 500 Hz and 5
// Hz.
const char* const LSPWahwah::szPreset[kPresetCount] = {"Strong", "Medium", "Soft"};
const unsigned short LSPWahwah::iWahResonance[kPresetCount] = {75, 60, 50};
const unsigned short LSPWahwah::iWahDepth[kPresetCount] = {100, 80, 70};
const unsigned short LSPWahwah::iWahCenterFreq[kPresetCount] = {500, 450, 400};
const double LSPWahwah::iWahFreq[kPresetCount] = {5.0, 5.0, 4.0};

LSoundSource LSPWahwah::OpenSource(LSoundSource& upstream)
{
    return LSoundSource(new LSRCWahwah(upstream, resonance, depth, centerFrequency, wahFrequency));
}

void LSPWahwah::GetName(char* text) const
{
    std::strcpy(text, "Wah-Wah");
}

void LSPWahwah::SetParameterByIndex(int index, const void* value)
{
    // The index fixes the type behind value: an unsigned short for 0 to 2, a double for 3. A
    // pointer to anything smaller would be read past its end.
    switch (index) {
    case 0:
        std::memcpy(&resonance, value, sizeof resonance);
        break;
    case 1:
        std::memcpy(&depth, value, sizeof depth);
        break;
    case 2:
        std::memcpy(&centerFrequency, value, sizeof centerFrequency);
        break;
    case 3:
        std::memcpy(&wahFrequency, value, sizeof wahFrequency);
        break;
    default:
        break;
    }
}

void LSPWahwah::GetParameterByIndex(int index, LSoundProcessParameter* parameter) const
{
    using U16 = unsigned short;
    switch (index) {
    case 0:
        parameter->Set<U16>(kParamUInt16, "Resonance", "%", kMinResonance, kMaxResonance, resonance);
        break;
    case 1:
        parameter->Set<U16>(kParamUInt16, "Depth", "%", kMinDepth, kMaxDepth, depth);
        break;
    case 2:
        // The lower limit of 1 Hz is written here, as the class has a constant for the upper one
        // only.
        parameter->Set<U16>(kParamUInt16, "Center Frequency", "Hz", 1, kMaxCenterHz, centerFrequency);
        break;
    case 3:
        parameter->Set<double>(kParamDouble, "Wah Frequency", "Hz", kMinWahHz, kMaxWahHz, wahFrequency);
        break;
    default:
        break;
    }
}

void LSPWahwah::SaveToSDF(LSoundProcessWriter& writer) const
{
    // The loader without a reader takes the four values by position, so their order here must not
    // change.
    SaveBaseContainer(writer);
    writer.WriteInt(kResonanceChunkId, resonance, kSDFNoIndex);
    writer.WriteInt(kDepthChunkId, depth, kSDFNoIndex);
    writer.WriteInt(kCenterChunkId, centerFrequency, kSDFNoIndex);
    LSoundProcessWriteFloat(writer, kWahFrequencyChunkId, wahFrequency);
}

void LSPWahwah::LoadFromSDF(LSoundProcessReader& reader, LSoundProcessChunks& chunks)
{
    LWalkEffectChunks(reader, chunks, [&](LSoundProcessChunk& base) { LoadBaseContainer(reader, base); },
                      [&](LSoundProcessChunk& chunk) {
                          switch (chunk.GetChunkID()) {
                          case kResonanceChunkId:
                              // The cast keeps the low 16 bits, so a stored 65537 would become 1.
                              resonance = static_cast<unsigned short>(LChunkIntOr(chunk, 0));
                              return true;
                          case kDepthChunkId:
                              depth = static_cast<unsigned short>(LChunkIntOr(chunk, 0));
                              return true;
                          case kCenterChunkId:
                              centerFrequency = static_cast<unsigned short>(LChunkIntOr(chunk, 0));
                              return true;
                          case kWahFrequencyChunkId:
                              wahFrequency = LChunkFloatOr(chunk, 0.0);
                              return true;
                          default:
                              return false;
                          }
                      });
}

void LSPWahwah::LoadFromSDF(LSoundProcessChunks& chunks)
{
    int values[3] = {};
    float wah = 0;
    // Turns false at the first missing chunk and stays false, so Next is not called again after
    // the chain has ended. With two chunks, resonance and depth are read while centre and wah
    // frequency become 0.
    bool present = chunks.IsValid();
    for (int& value : values) {
        if (present)
            LSoundProcessReadInt(*chunks, value);
        present = present && chunks.Next();
    }
    // After the third pass, present tells whether a fourth chunk follows.
    if (present)
        LSoundProcessReadFloat(*chunks, wah);
    resonance = static_cast<unsigned short>(values[0]);
    depth = static_cast<unsigned short>(values[1]);
    centerFrequency = static_cast<unsigned short>(values[2]);
    wahFrequency = wah;
}

void LSPWahwah::GetPresetsName(int index, char* text) const
{
    LCopyPresetName(szPreset, kPresetCount, index, text);
}

void LSPWahwah::SetPreset(int index)
{
    if (index < 0 || index >= kPresetCount)
        return;
    resonance = iWahResonance[index];
    depth = iWahDepth[index];
    centerFrequency = iWahCenterFreq[index];
    wahFrequency = iWahFreq[index];
}

int LSPWahwah::GetIndexInPreset() const
{
    // The three whole numbers must match exactly; only the wah frequency has a tolerance. 75, 100,
    // 500 and 5.005 Hz still give 0, while a depth of 99 gives -1.
    for (int i = 0; i < kPresetCount; ++i)
        if (resonance == iWahResonance[i] && depth == iWahDepth[i] && centerFrequency == iWahCenterFreq[i] &&
            std::fabs(wahFrequency - iWahFreq[i]) <= kPresetTolerance)
            return i;
    return -1;
}
