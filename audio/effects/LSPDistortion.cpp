/*
 * Holds the distortion's degree and level, offers them as parameters and presets, stores them in
 * chunks and builds the stage that bends the sound. The level is kept as a linear sample value and
 * becomes whole decibels only for display and preset matching. The mix is set at construction
 * alone; parameters, presets and chunks deal with degree and level.
 */
#include "LSPDistortion.h"

#include "LEffectMath.h"
#include "LSRCDistortion.h"

#include <cmath>
#include <cstring>

namespace {
constexpr double kDegreeToPercent = 100.0;
constexpr double kPercentToDegree = 0.01;
constexpr signed char kLowestLevelDb = -32;
constexpr signed char kHighestLevelDb = 0;
constexpr double kPresetDegreeTolerance = 0.01;
constexpr int kPresetLevelToleranceDb = 1;
} // namespace

const char* const LSPDistortion::szAdvancedDistortion[kPresetCount] = {"Clip", "Heavy", "Medium", "Light"};
const double LSPDistortion::dDistortionDegree[kPresetCount] = {1.0, 0.6, 0.3, 0.1};
const int LSPDistortion::iDistortionLevel[kPresetCount] = {-32, -24, -18, -12};

LSPDistortion::~LSPDistortion()
{
    // The raw pointer refers to the object the stage handle holds, so it is cleared before the
    // handle lets go and never outlasts it.
    stagePointer = nullptr;
    stage.Close();
}

int LSPDistortion::LevelFromDecibels(int dB)
{
    // With 2^19 = 524288 as full scale, -20 dB gives 0.1 * 524288 = 52428.8, truncated to 52428,
    // the default level.
    return LTruncToInt(std::pow(10.0, 0.05 * dB) * kFullScaleSample);
}

LSoundSource LSPDistortion::OpenSource(LSoundSource& upstream)
{
    auto* made = new LSRCDistortion(upstream, degree, level, mix);
    // The handle and the raw pointer must be replaced together, since GetStage hands out the
    // pointer. The stage gets the settings as they are now; the setters here don't touch a stage
    // already built.
    stage = LSoundSource(made);
    stagePointer = made;
    return stage;
}

void LSPDistortion::GetName(char* text) const
{
    std::strcpy(text, "Distortion");
}

void LSPDistortion::SetParameterByIndex(int index, const void* value)
{
    if (index == 0) {
        double percent;
        std::memcpy(&percent, value, sizeof percent);
        // The parameter is in percent and the member is a fraction: 60 becomes 0.6.
        degree = kPercentToDegree * percent;
    } else if (index == 1) {
        signed char dB;
        std::memcpy(&dB, value, sizeof dB);
        level = LevelFromDecibels(dB);
    }
}

void LSPDistortion::GetParameterByIndex(int index, LSoundProcessParameter* parameter) const
{
    if (index == 0)
        parameter->Set<double>(kParamDouble, "Degree", "%", 0.0, 100.0, kDegreeToPercent * degree);
    else if (index == 1)
        parameter->Set<signed char>(kParamDecibels, "Level", "dB", kLowestLevelDb, kHighestLevelDb,
                                    LWholeDecibelsOf(double(level) / kFullScaleSample));
}

void LSPDistortion::SaveToSDF(LSoundProcessWriter& writer) const
{
    SaveBaseContainer(writer);
    LSoundProcessWriteFloat(writer, kDegreeChunkId, degree);
    writer.WriteInt(kLevelChunkId, level, kSDFNoIndex);
}

void LSPDistortion::LoadFromSDF(LSoundProcessReader& reader, LSoundProcessChunks& chunks)
{
    // Settings without a chunk keep their values. The level chunk holds the linear sample value,
    // so it is taken without a decibel conversion.
    for (; chunks.IsValid() && reader.IsValid(); chunks.Next()) {
        switch (chunks->GetChunkID()) {
        case kDegreeChunkId: {
            float value = 0;
            LSoundProcessReadFloat(*chunks, value);
            degree = value;
            break;
        }
        case kLevelChunkId: {
            int value = 0;
            LSoundProcessReadInt(*chunks, value);
            level = value;
            break;
        }
        case kSoundProcessBaseContainerId:
            LoadBaseContainer(reader, *chunks);
            break;
        default:  // kOldChunkId and chunks of later versions
            chunks->Skip();
        }
    }
}

void LSPDistortion::LoadFromSDF(LSoundProcessChunks& chunks)
{
    // This layout goes by position: degree first, then level. An empty list changes nothing, but a
    // list with the degree alone sets the level to 0.
    if (!chunks.IsValid())
        return;
    float value = 0;
    LSoundProcessReadFloat(*chunks, value);
    degree = value;
    int levelValue = 0;
    if (chunks.Next())
        LSoundProcessReadInt(*chunks, levelValue);
    level = levelValue;
}

void LSPDistortion::GetPresetsName(int index, char* text) const
{
    if (index >= 0 && index < kPresetCount)
        std::strcpy(text, szAdvancedDistortion[index]);
}

void LSPDistortion::SetPreset(int index)
{
    if (index < 0 || index >= kPresetCount)
        return;
    degree = dDistortionDegree[index];
    // Goes through the same conversion as the level parameter, so a preset and a hand-set level of
    // the same decibels are equal.
    level = LevelFromDecibels(LRoundWholeDecibels(iDistortionLevel[index]));
}

int LSPDistortion::GetIndexInPreset() const
{
    const int levelDb = LWholeDecibelsOf(double(level) / kFullScaleSample);
    // The rows lie at least 0.2 apart in degree and 6 dB apart in level, far beyond the
    // tolerances, so no two can match at once. The slack absorbs the truncated level and a degree
    // read back from a float.
    for (int i = 0; i < kPresetCount; ++i)
        if (std::fabs(degree - dDistortionDegree[i]) <= kPresetDegreeTolerance &&
            std::abs(levelDb - iDistortionLevel[i]) <= kPresetLevelToleranceDb)
            return i;
    return -1;
}
