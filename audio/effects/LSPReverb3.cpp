/*
 * Keeps the reverb's decay, diffusion and two levels, and opens a stage from them. Levels live in
 * memory as whole decibels but are saved as Q24 amplitudes, so each save and load passes through
 * LevelToStored and LevelFromStored. There are two loaders: one matches chunks by ID, the other
 * takes four values purely by position.
 */
#include "LSPReverb3.h"

#include "LEffectChunks.h"
#include "LEffectMath.h"
#include "LSRCReverb3.h"

#include <cstring>

namespace {
// 0 dB is full amplitude, not silence; both levels get it.
constexpr int kRoomPresetDryWetDb = 0;
} // namespace

const char* const LSPReverb3::szAdvancedReverb3[kPresetCount] = {"Living Room", "Bathroom", "Auditorium", "Hangar"};
const int LSPReverb3::iReverb3Time[kPresetCount] = {50, 250, 500, 1000};
// Equal for all rooms, so decay alone tells the presets apart.
const int LSPReverb3::iReverb3Diffusion[kPresetCount] = {50, 50, 50, 50};

LSoundSource LSPReverb3::OpenSource(LSoundSource& upstream)
{
    return LSoundSource(new LSRCReverb3(upstream, decay, diffusion, wet, dry));
}

void LSPReverb3::GetName(char* text) const
{
    std::strcpy(text, "Reverb");
}

int LSPReverb3::LevelToStored(LdB<signed char> level)
{
    return level.GetAmplitudeQ24();
}

LdB<signed char> LSPReverb3::LevelFromStored(int amplitudeQ24)
{
    // Rounds back to whole decibels, the finest step a level can hold.
    return LdB<signed char>(LWholeDecibelsOf(amplitudeQ24 / kQ24OneDouble));
}

void LSPReverb3::SetParameterByIndex(int index, const void* value)
{
    // The width of value depends on the index: an int here, a single byte for the other three.
    // Returning early keeps the byte copy below away from the int.
    if (index == 0) {
        std::memcpy(&decay, value, sizeof decay);
        return;
    }
    unsigned char byte;
    std::memcpy(&byte, value, 1);
    if (index == 1)
        diffusion = byte;
    else if (index == 2)
        wet = LdB<signed char>(static_cast<signed char>(byte));
    else if (index == 3)
        dry = LdB<signed char>(static_cast<signed char>(byte));
}

void LSPReverb3::GetParameterByIndex(int index, LSoundProcessParameter* parameter) const
{
    constexpr signed char kLowestDb = kWholeDecibelsLowest;
    constexpr signed char kHighestDb = kWholeDecibelsHighest;
    switch (index) {
    case 0:
        parameter->Set<int>(kParamInt32, "Decay", "ms", kMinDecayMs, kMaxDecayMs, decay);
        break;
    case 1:
        parameter->Set<unsigned char>(kParamUInt8, "Diffusion", "", 0, kMaxDiffusion, diffusion);
        break;
    case 2:
        parameter->Set<signed char>(kParamDecibels, "Wet", "dB", kLowestDb, kHighestDb, wet.Get());
        break;
    case 3:
        parameter->Set<signed char>(kParamDecibels, "Dry", "dB", kLowestDb, kHighestDb, dry.Get());
        break;
    default:
        break;
    }
}

void LSPReverb3::SaveToSDF(LSoundProcessWriter& writer) const
{
    SaveBaseContainer(writer);
    writer.WriteInt(kDecayChunkId, decay, kSDFNoIndex);
    writer.WriteInt(kDiffusionChunkId, diffusion, kSDFNoIndex);
    writer.WriteInt(kWetChunkId, LevelToStored(wet), kSDFNoIndex);
    writer.WriteInt(kDryChunkId, LevelToStored(dry), kSDFNoIndex);
}

void LSPReverb3::LoadFromSDF(LSoundProcessReader& reader, LSoundProcessChunks& chunks)
{
    LWalkEffectChunks(reader, chunks, [&](LSoundProcessChunk& base) { LoadBaseContainer(reader, base); },
                      [&](LSoundProcessChunk& chunk) {
                          switch (chunk.GetChunkID()) {
                          case kDecayChunkId:
                              // Decay offers its present value as the fallback, while the other
                              // three offer 0. For wet and dry a stored 0 means -127 dB, so a
                              // level falling back to it is practically silent.
                              decay = LChunkIntOr(chunk, decay);
                              return true;
                          case kDiffusionChunkId:
                              diffusion = static_cast<unsigned char>(LChunkIntOr(chunk, 0));
                              return true;
                          case kWetChunkId:
                              wet = LevelFromStored(LChunkIntOr(chunk, 0));
                              return true;
                          case kDryChunkId:
                              dry = LevelFromStored(LChunkIntOr(chunk, 0));
                              return true;
                          default:
                              // Tells the walker that the ID is not one of this effect's own.
                              return false;
                          }
                      });
}

void LSPReverb3::LoadFromSDF(LSoundProcessChunks& chunks)
{
    // Four chunks in order; one that cannot be read takes the value read before it.
    int values[4] = {};
    int last = 0;
    for (int i = 0; i < 4; ++i) {
        // The caller has already placed the iterator on the first chunk, so advancing on the first
        // pass would lose the decay.
        const bool present = i == 0 ? chunks.IsValid() : chunks.Next();
        if (!present || !LSoundProcessReadInt(*chunks, values[i]))
            values[i] = last;
        last = values[i];
    }
    decay = values[0];
    diffusion = static_cast<unsigned char>(values[1]);
    wet = LevelFromStored(values[2]);
    dry = LevelFromStored(values[3]);
}

void LSPReverb3::GetPresetsName(int index, char* text) const
{
    LCopyPresetName(szAdvancedReverb3, kPresetCount, index, text);
}

void LSPReverb3::SetPreset(int index)
{
    // Checked before any field is written, so a bad index leaves the settings whole.
    if (index < 0 || index >= kPresetCount)
        return;
    decay = iReverb3Time[index];
    diffusion = static_cast<unsigned char>(iReverb3Diffusion[index]);
    wet = LdB<signed char>(kRoomPresetDryWetDb);
    dry = LdB<signed char>(kRoomPresetDryWetDb);
}

int LSPReverb3::GetIndexInPreset() const
{
    // Levels are not compared: after "Bathroom", setting wet to -6 dB still reports 1. The default
    // settings, 100 ms and 20, match no room and give -1.
    for (int i = 0; i < kPresetCount; ++i)
        if (iReverb3Time[i] == decay && iReverb3Diffusion[i] == diffusion)
            return i;
    return -1;
}
