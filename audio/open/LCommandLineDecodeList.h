#pragma once
// The extensions that decoder programs turn into WAV files, and the command
// of one decode.

#include "LChildProcess.h"
#include "LProcessInterface.h"

struct LCommandLineDecodeRow {
    const char* extension;
    // The program's component when the extension has no decoder component
    // of its own (LGenSourceGetComponentName gives "").
    const char* program;
};

extern const LCommandLineDecodeRow LCommandLineDecodeList[];
extern const int LCommandLineDecodeListCount;

// The program and arguments that decode input into output, chosen by the
// input's extension. name (at least 10 bytes) is emptied first and receives
// the extension's decoder component once the extension is in the list.
// False when the extension is not in the list or no program is installed.
bool LGetCommandLineDecoderLine(LProcessInterface& job, LChildArguments& command, const char* input,
                                const char* output, char* name);
