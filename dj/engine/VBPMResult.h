#pragma once
// The BPM result notification: a plain copy of what the receiver uses, so
// the bytes it gets hold no list or handle of the worker's job.

#include "LFile.h"

#include <cstdint>

class LProcessBPMDetectionData;

constexpr std::uint32_t kNotifyBPMResult = 1001;

// What a result says.
constexpr std::int32_t kBPMResultFailed = 1;
constexpr std::int32_t kBPMResultStored = 2;
// A track queued in bulk that needs no detection here: its file is gone or
// must be converted first. Nothing is to be shown; the job is over.
constexpr std::int32_t kBPMResultSkipped = 3;

struct VBPMResult {
    double bpm = 1.0;
    std::int32_t offset = 0;
    std::int32_t sampleRate = 44100;
    std::int32_t result = 0; // 2 stored, 1 failed, 3 nothing to show (see below)
    // The track's record carries the user's tempo, as the worker read it (so
    // the receiver need not open the database).
    std::int32_t userEdited = 0;
    char path[kMaxPathBytes] = {};

    static VBPMResult From(const LProcessBPMDetectionData& record);
};
