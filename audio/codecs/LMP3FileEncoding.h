#pragma once
// The encoding of an existing MP3 file, for MP3 settings that copy it (see
// LMp3EncodeSettings in audio/formats, which gets this reader at start-up).

#include "LMp3EncodeSettings.h"

// False when the file does not open as MP3.
bool LMP3ReadFileEncoding(const char* path, LMp3FileEncoding& encoding);
