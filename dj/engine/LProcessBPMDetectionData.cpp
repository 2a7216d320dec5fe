#include "LProcessBPMDetectionData.h"

#include <cstdio>

void LProcessBPMDetectionData::SetFile(const char* file)
{
    std::snprintf(path, sizeof(path), "%s", file ? file : "");
    bpm = kNoBPM;
    offset = 0;
    progress = 0.0;
}
