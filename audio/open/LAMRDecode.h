#pragma once
// The job that decodes an AMR speech file into headerless 16-bit
// little-endian mono PCM at 8000 Hz: Process(LProcessInterface&, const LAMRDecode&)
// returns 0 decoded, 1 stopped, 2 failed; on anything but 0 the output is
// removed.

#include "LProcessInterface.h"

struct LAMRDecode {
    const char* sourcePath = "";
    const char* outputPath = "";
};

constexpr const char* kAMRDecoderComponent = "amrdec2";
constexpr int kAMRRateHz = 8000;

LProcessResult Process(LProcessInterface& job, const LAMRDecode& data);
