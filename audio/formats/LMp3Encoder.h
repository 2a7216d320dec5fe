#pragma once
// The MP3 encoder program's argument vector, built from the MP3 settings.

#include "LChildProcess.h"
#include "LMp3EncodeSettings.h"

#include <string>

class LMp3Encoder {
public:
    // The encoder component (Debian's lame).
    static constexpr const char* kComponentName = "mp3el2";
    static constexpr const char* kStandardInput = "-";

    // An output path beginning with '-' is passed as "./" + path, so that the
    // encoder never takes it for an option.
    LMp3Encoder(const char* outputPath, const LMp3EncodeSettings& settings);

    // The encoder's arguments for 16-bit little-endian PCM at rate and channels on
    // its standard input; every path is one argument that no shell sees. False
    // when the encoder is not installed.
    bool CreateCommand(LChildArguments& command, int rate, unsigned char channels) const;

private:
    std::string outputPath;
    std::string inputName = kStandardInput;
    LMp3EncodeSettings settings;  // a copy: the caller's may go once the sink is open
};
