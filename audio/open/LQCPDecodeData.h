#pragma once
// The jobs that decode Qualcomm PureVoice (".qcp") and RCA voice recorder
// (".voc") files with a decoder program that writes its WAV file next to its
// input: each decodes a copy in the temporary folder and names the WAV in
// outputPath. Process(...) returns 0 the program decoded the copy, 1
// stopped, 2 failed (no program, or it failed); the copy is deleted
// whatever the result.

#include "LFile.h"
#include "LProcessInterface.h"

struct LQCPDecodeData {
    const char* sourcePath = "";
    char outputPath[kMaxPathBytes] = {};
};

struct LRCAVOCDecodeData {
    const char* sourcePath = "";
    char outputPath[kMaxPathBytes] = {};
};

LProcessResult Process(LProcessInterface& job, LQCPDecodeData& data);
LProcessResult Process(LProcessInterface& job, LRCAVOCDecodeData& data);
