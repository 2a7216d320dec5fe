#pragma once

#include "LMP3Header.h"
#include "LMP3SideInfo.h"

// Decode state of one source: the bit reservoir, the frame's side information
// and its spectrum.
struct LMP3SharedData {
    static constexpr int kReservoirBytes = 2048;
    // Zero bytes behind the reservoir so that bit reads past a damaged
    // granule's end stay inside the array.
    static constexpr int kReservoirGuardBytes = 8;

    short mReservoirLength = 0;
    int mBitPosition = 0;
    unsigned char mReservoir[kReservoirBytes + kReservoirGuardBytes] = {};
    LMP3SideInfo mSideInfo[2][2];  // [granule][channel]
    alignas(16) float mSpectrum[2][2][576] = {};  // [granule][channel][line]
    LMP3Header mHeader;
    int mHeadersRead = 0;
    int mHeaderPosition = 0;
    int mNextFramePosition = 0;
};
