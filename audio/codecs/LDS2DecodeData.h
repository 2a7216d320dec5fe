#pragma once
// The data of the DS2 decode job, Process(LProcessInterface&, LDS2DecodeData&):
// the DS2 file to read; the job writes the path of the raw 16-bit mono file it
// makes into outputPath and its sample rate into sampleRate.

#include "LFile.h"

struct LDS2DecodeData {
    const char* inputPath = "";
    char outputPath[kMaxPathBytes] = {};
    int sampleRate = 0;
};
