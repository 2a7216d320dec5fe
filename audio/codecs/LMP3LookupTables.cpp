/*
 * Fills the cosine, gain and power tables that the decoder looks up instead of calling the math
 * library for each sample. The first call to GetMp3LookUpTable pays for the whole build, and later
 * calls return the same object.
 */
#include "LMP3LookupTables.h"

#include <cmath>
#include <memory>

namespace {
constexpr double kSampleScale = 524288.0;  // 2^19: full scale of the system's samples
constexpr int kGlobalGainUnity = 210;
}

void LMP3LookupTables::InitTables()
{
    for (int j = 0; j < 32; ++j)
        for (int k = 0; k < 32; ++k)
            mSynthMatrix[k][j] = static_cast<float>(std::cos(j * (2 * k + 1) * M_PI / 64.0) * kSampleScale);
    // Four steps double the gain: entry 210 is 1.0 and entry 214 is 2.0.
    for (int g = 0; g < kGlobalGainEntries; ++g)
        mGlobalGain[g] = static_cast<float>(std::pow(2.0, (g - kGlobalGainUnity) / 4.0));
    for (int n = 0; n < kScaleFactorEntries; ++n)
        mScaleFactor[n] = static_cast<float>(std::pow(2.0, -n / 2.0));
    for (int n = 0; n < kPowerEntries; ++n)
        mPower[n] = static_cast<float>(std::pow(static_cast<double>(n), 4.0 / 3.0));
}

const LMP3LookupTables& GetMp3LookUpTable()
{
    static const std::unique_ptr<LMP3LookupTables> tables = [] {
        auto t = std::make_unique<LMP3LookupTables>();
        t->InitTables();
        return t;
    }();
    return *tables;
}
