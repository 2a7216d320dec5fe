#pragma once
// The data of the Dart decode job, Process(LProcessInterface&, LPCDartDecode&):
// the Dart file to read and the WAV file to write.

struct LPCDartDecode {
    const char* inputPath = "";
    const char* outputPath = "";
};
