#pragma once
// Dart dictation files: a 1024-byte header and TrueSpeech-coded speech. The
// job rewraps the coded speech as a WAV file with format tag 34, which a
// decoder of that coding (FFmpeg's) can read.

#include "LProcessInterface.h"

struct LPCDartDecode {
    const char* inputPath = "";  // the Dart file
    const char* outputPath = ""; // the WAV file to write
};

// 0 when the speech was copied to its end, 1 when told to stop (the WAV holds
// what was copied so far), 2 when the source cannot be opened or the
// destination cannot be written.
LProcessResult Process(LProcessInterface& job, LPCDartDecode& data);
