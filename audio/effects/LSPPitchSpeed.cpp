/*
 * Changes speed and pitch together by converting the source to rate / ratio and handing the
 * result, with the original source, to a LSRCPitchSpeed stage. The ratio is kept as it was set or
 * loaded; the lower bound is applied when a stage is opened. LSPPitch builds on this class and
 * reuses its saving, loading and parameter code.
 */
#include "LSPPitchSpeed.h"

#include "LSPConvertRate.h"
#include "LSRCPitchSpeed.h"

#include <algorithm>
#include <cstring>

LSoundSource LSPPitchSpeed::OpenSource(LSoundSource& source)
{
    // A NaN ratio from a settings file counts as the lowest one.
    const double s = ratio > kLowestRatio ? ratio : kLowestRatio;
    // At 44100 Hz and ratio 1.5 the target is 29400 Hz: two thirds of the samples, played at 44100
    // Hz, last two thirds of the time.
    LSPConvertRate convert(static_cast<int>(source.GetSampleRate() / s), !exactRatio);
    LSoundSource input = source;
    LSoundSource converted = convert.OpenSource(input);
    return LSoundSource(new LSRCPitchSpeed(source, converted));
}

void LSPPitchSpeed::GetName(char* text) const
{
    std::strcpy(text, "Pitch Shifter");
}

void LSPPitchSpeed::SetParameterByIndex(int index, const void* value)
{
    // value must point at a double; it is stored without clamping.
    if (index == 0)
        std::memcpy(&ratio, value, sizeof ratio);
}

// Shared with LSPPitch, which passes another name and a minimum of 0.6.
void LSPPitchSpeed::DescribeRatio(LSoundProcessParameter* parameter, const char* name, double minimum) const
{
    parameter->Set<double>(kParamDouble, name, "", minimum, kParameterMaximum, ratio);
}

void LSPPitchSpeed::GetParameterByIndex(int index, LSoundProcessParameter* parameter) const
{
    if (index == 0)
        DescribeRatio(parameter, "Pitch", kParameterMinimum);
}

void LSPPitchSpeed::SaveToSDF(LSoundProcessWriter& writer) const
{
    SaveBaseContainer(writer);
    LSoundProcessWriteFloat(writer, kRatioChunkId, ratio);
}

void LSPPitchSpeed::LoadFromSDF(LSoundProcessReader& reader, LSoundProcessChunks& chunks)
{
    for (; chunks.IsValid() && reader.IsValid(); chunks.Next()) {
        switch (chunks->GetChunkID()) {
        case kRatioChunkId: {
            float value;
            // An unreadable chunk leaves the ratio as it was.
            if (LSoundProcessReadFloat(*chunks, value))
                ratio = value;
            break;
        }
        case kSoundProcessBaseContainerId:
            LoadBaseContainer(reader, *chunks);
            break;
        default:
            chunks->Skip();
        }
    }
}

void LSPPitchSpeed::LoadFromSDF(LSoundProcessChunks& chunks)
{
    float value;
    // Reads the current chunk whatever its ID. LSPPitch relies on this after stepping past the
    // chunk before the ratio.
    if (chunks.IsValid() && LSoundProcessReadFloat(*chunks, value))
        ratio = value;
}
