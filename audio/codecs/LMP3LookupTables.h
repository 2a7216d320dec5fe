#pragma once

// Tables shared by every MP3 source, built once per process.
struct LMP3LookupTables {
    static constexpr int kPowerEntries = 8207;  // 15 + 8191 + 1
    static constexpr int kScaleFactorEntries = 65;
    static constexpr int kGlobalGainEntries = 256;

    // Synthesis matrix. Its 64 rows cos((16 + i)(2k + 1)pi/64) * 2^19 are, up
    // to sign, the 32 rows cos(j(2k + 1)pi/64) * 2^19 (row 32 is zero); those
    // are held, as [k][j] so that the matrixing runs over j in vector steps.
    alignas(16) float mSynthMatrix[32][32];
    float mGlobalGain[kGlobalGainEntries];       // 2^((g - 210)/4)
    float mScaleFactor[kScaleFactorEntries];     // 2^(-n/2)
    float mPower[kPowerEntries];                 // n^(4/3)

    void InitTables();
};

// The process's tables, built on first use (thread-safe static initialisation).
const LMP3LookupTables& GetMp3LookUpTable();
