#pragma once
// The BPM result notification: a plain copy of what the receiver uses, so
// the bytes it gets hold no list or handle of the worker's job.

#include "LFile.h"

#include <cstdint>

class LProcessBPMDetectionData;

constexpr std::uint32_t kNotifyBPMResult = 1001;

struct VBPMResult {
    double bpm = 1.0;
    std::int32_t offset = 0;
    std::int32_t sampleRate = 44100;
    std::int32_t result = 0; // 2 stored, 1 failed
    char path[kMaxPathBytes] = {};

    static VBPMResult From(const LProcessBPMDetectionData& record);
};
