/*
 * Keeps each band's gain in two places, the attenuation array behind the parameters and the band
 * list, and copies between them after a change. Setting a parameter writes the array and then the
 * list; loading runs the base class first and then copies the list back into the array. A new path
 * that changes either side needs the matching copy.
 */
#include "VSPEqSimple.h"

#include <cstdio>
#include <cstring>

const int VSPEqSimple::arCentreFrequencies[kBandCount] = {55, 150, 250, 1200, 3000, 6000, 12000};

VSPEqSimple::VSPEqSimple() : VSPEqSimple(Gains{}) {}

VSPEqSimple::VSPEqSimple(const Gains& gains) : attenuation(gains)
{
    // Appended in index order, because both update methods match list places to array indexes by
    // counting.
    for (int i = 0; i < kBandCount; ++i)
        bands.Append(new LSPEqBandInfo(arCentreFrequencies[i], attenuation[i], kBandWidth));
}

void VSPEqSimple::GetName(char* text) const
{
    std::snprintf(text, kSoundProcessTextBytes, "%d Band Equalizer", kBandCount);
}

void VSPEqSimple::SetParameterByIndex(int index, const void* value)
{
    if (index < 0 || index >= kBandCount)
        return;
    signed char dB;
    // value must point to a readable byte, taken as signed: 0xF4 is -12 dB.
    std::memcpy(&dB, value, sizeof dB);
    attenuation[index] = dB;
    UpdateAttenuation(static_cast<unsigned long>(index));
}

void VSPEqSimple::GetParameterByIndex(int index, LSoundProcessParameter* parameter) const
{
    // An unknown index still fills the parameter, with an empty name and value 0.
    const bool known = index >= 0 && index < kBandCount;
    char name[kSoundProcessTextBytes] = {};
    if (known)
        std::snprintf(name, sizeof name, "Gain (%d Hz)", arCentreFrequencies[index]);
    const signed char value = known ? attenuation[index].Get() : 0;
    parameter->Set<signed char>(kParamDecibels, name, "dB", kMinGainDb, kMaxGainDb, value);
}

void VSPEqSimple::LoadFromSDF(LSoundProcessReader& reader, LSoundProcessChunks& chunks)
{
    LSPEqSimple::LoadFromSDF(reader, chunks);
    UpdateBandsAttenuation();
}

void VSPEqSimple::LoadFromSDF(LSoundProcessChunks& chunks)
{
    LSPEqSimple::LoadFromSDF(chunks);
    UpdateBandsAttenuation();
}

void VSPEqSimple::UpdateAttenuation(unsigned long index)
{
    LSPEqBandInfo* band = bands.GetFirst();
    for (unsigned long i = 0; band && i < index; ++i)
        band = band->next;
    if (band && index < kBandCount)
        band->gain = attenuation[index];
}

void VSPEqSimple::UpdateBandsAttenuation()
{
    int i = 0;
    // Stops at the shorter side, so bands absent from the list keep their earlier attenuation.
    for (const LSPEqBandInfo* band = bands.GetFirst(); band && i < kBandCount; band = band->next, ++i)
        attenuation[i] = band->gain;
}
