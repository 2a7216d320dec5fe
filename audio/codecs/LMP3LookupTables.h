#pragma once

// Tables shared by every MP3 source, built once per process.
struct LMP3LookupTables {
    static constexpr int kPowerEntries = 8207;  // 15 + 8191 + 1
    static constexpr int kScaleFactorEntries = 65;
    static constexpr int kGlobalGainEntries = 256;

    // Synthesis matrix cos((16 + i)(2k + 1)pi/64) * 2^19, held as [k][i] so that
    // the matrixing runs over i in vector steps.
    alignas(16) float mSynthMatrix[32][64];
    float mGlobalGain[kGlobalGainEntries];       // 2^((g - 210)/4)
    float mScaleFactor[kScaleFactorEntries];     // 2^(-n/2)
    float mPower[kPowerEntries];                 // n^(4/3)

    void InitTables();
};

// The process's tables, built on first use (thread-safe static initialisation).
const LMP3LookupTables& GetMp3LookUpTable();
