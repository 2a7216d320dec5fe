#pragma once
// The job that turns a file into a WAV file with a decoder program chosen by
// the file's extension: Process(LProcessInterface&, const LCmdLineConvertToWav&)
// returns 0 when the program decoded the file, 1 when stopped, 2 when there
// is no program for it or it failed; output is then removed.

#include "LProcessInterface.h"

#include <cstddef>

struct LCmdLineConvertToWav {
    const char* sourcePath = "";
    const char* outputPath = "";
};

// Paths of the MPEG-4 family longer than this are decoded from a short copy.
constexpr size_t kLongAACPathChars = 184;

LProcessResult Process(LProcessInterface& job, const LCmdLineConvertToWav& data);
