/*
 * Holds the settings of a source passing the listener, offers them as four parameters and three
 * presets, stores them in chunks and builds the stage that plays the pass. Velocity is kept and
 * stored in metres per second, while parameters and presets use km/h, so each crossing between
 * them converts. The envelope switch is a parameter and is stored, but presets neither set nor
 * compare it.
 */
#include "LSPDoppler.h"

#include "LEffectChunks.h"
#include "LSRCDoppler.h"

#include <cmath>
#include <cstring>

// The four tables are read with one index, so their rows must stay aligned: row 0 is "Strong" with
// 1000 km/h, 50 percent and 100 metres.
const char* const LSPDoppler::szPreset[kPresetCount] = {"Strong", "Medium", "Soft"};
const int LSPDoppler::iDopplerVelocity[kPresetCount] = {1000, 100, 50};
const unsigned short LSPDoppler::iDopplerHorzPos[kPresetCount] = {50, 50, 50};
const unsigned short LSPDoppler::iDopplerVertPos[kPresetCount] = {100, 75, 50};

LSoundSource LSPDoppler::OpenSource(LSoundSource& upstream)
{
    return LSoundSource(new LSRCDoppler(upstream, velocity, horizontal, vertical, envelope));
}

void LSPDoppler::GetName(char* text) const
{
    std::strcpy(text, "Doppler");
}

void LSPDoppler::SetParameterByIndex(int index, const void* value)
{
    // The caller must pass a double for 0, an unsigned short for 1 and 2 and one byte for 3,
    // matching GetParameterByIndex.
    switch (index) {
    case 0: {
        double kmh;
        std::memcpy(&kmh, value, sizeof kmh);
        // 100 km/h is kept as about 27.78 m/s.
        velocity = kmh * kMetresPerSecondPerKmh;
        break;
    }
    case 1:
        std::memcpy(&horizontal, value, sizeof horizontal);
        break;
    case 2:
        std::memcpy(&vertical, value, sizeof vertical);
        break;
    case 3: {
        unsigned char byte;
        std::memcpy(&byte, value, 1);
        // Read as a byte and then tested, because copying a byte other than 0 or 1 straight into a
        // bool would be undefined.
        envelope = byte != 0;
        break;
    }
    default:
        break;
    }
}

void LSPDoppler::GetParameterByIndex(int index, LSoundProcessParameter* parameter) const
{
    // The units are part of the names.
    using U16 = unsigned short;
    switch (index) {
    case 0:
        parameter->Set<double>(kParamDouble, "Velocity (Km/h)", "", kMinVelocityKmh, kMaxVelocityKmh,
                               velocity * kKmhPerMetresPerSecond);
        break;
    case 1:
        parameter->Set<U16>(kParamUInt16, "Listener Horz Pos (%)", "", 0, kMaxHorizontalPercent, horizontal);
        break;
    case 2:
        parameter->Set<U16>(kParamUInt16, "Listener Vert Pos (m)", "", kMinVerticalMetres, kMaxVerticalMetres,
                            vertical);
        break;
    case 3:
        parameter->Set<unsigned char>(kParamBool, "Envelope Change", "", 0, 1, envelope ? 1 : 0);
        break;
    default:
        break;
    }
}

void LSPDoppler::SaveToSDF(LSoundProcessWriter& writer) const
{
    SaveBaseContainer(writer);
    LSoundProcessWriteFloat(writer, kVelocityChunkId, velocity);
    writer.WriteInt(kHorizontalChunkId, horizontal, kSDFNoIndex);
    writer.WriteInt(kVerticalChunkId, vertical, kSDFNoIndex);
    writer.WriteBool(kEnvelopeChunkId, envelope, kSDFNoIndex);
}

void LSPDoppler::LoadFromSDF(LSoundProcessReader& reader, LSoundProcessChunks& chunks)
{
    LWalkEffectChunks(reader, chunks, [&](LSoundProcessChunk& base) { LoadBaseContainer(reader, base); },
                      [&](LSoundProcessChunk& chunk) {
                          // A setting without a chunk keeps its value. The positions are stored as
                          // ints and cut to 16 bits here, so 65537 would become 1.
                          switch (chunk.GetChunkID()) {
                          case kVelocityChunkId:
                              velocity = LChunkFloatOr(chunk, 0.0);
                              return true;
                          case kHorizontalChunkId:
                              horizontal = static_cast<unsigned short>(LChunkIntOr(chunk, 0));
                              return true;
                          case kVerticalChunkId:
                              vertical = static_cast<unsigned short>(LChunkIntOr(chunk, 0));
                              return true;
                          case kEnvelopeChunkId:
                              LSoundProcessReadBool(chunk, envelope);
                              return true;
                          default:
                              return false;
                          }
                      });
}

void LSPDoppler::LoadFromSDF(LSoundProcessChunks& chunks)
{
    float loadedVelocity = 0;
    int positions[2] = {};
    // Chunks are taken by position: velocity, horizontal, vertical, envelope. Once one is missing
    // this stays false, so the list isn't advanced again and the later values aren't read.
    bool present = chunks.IsValid();
    if (present)
        LSoundProcessReadFloat(*chunks, loadedVelocity);
    for (int& position : positions) {
        present = present && chunks.Next();
        if (present)
            LSoundProcessReadInt(*chunks, position);
    }
    if (present && chunks.Next())
        LSoundProcessReadBool(*chunks, envelope);
    // The numbers are assigned even when their chunks were missing, and are then 0; the envelope
    // keeps its value in that case.
    velocity = loadedVelocity;
    horizontal = static_cast<unsigned short>(positions[0]);
    vertical = static_cast<unsigned short>(positions[1]);
}

void LSPDoppler::GetPresetsName(int index, char* text) const
{
    LCopyPresetName(szPreset, kPresetCount, index, text);
}

void LSPDoppler::SetPreset(int index)
{
    // An index outside the table, such as the -1 from GetIndexInPreset, leaves the settings alone.
    if (index < 0 || index >= kPresetCount)
        return;
    velocity = iDopplerVelocity[index] * kMetresPerSecondPerKmh;
    horizontal = iDopplerHorzPos[index];
    vertical = iDopplerVertPos[index];
}

int LSPDoppler::GetIndexInPreset() const
{
    for (int i = 0; i < kPresetCount; ++i)
        if (horizontal == iDopplerHorzPos[i] && vertical == iDopplerVertPos[i] &&
            std::fabs(iDopplerVelocity[i] - kKmhPerMetresPerSecond * velocity) <= kPresetToleranceKmh)
            return i;
    return -1;
}
