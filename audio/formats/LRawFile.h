#pragma once
// Headerless sound files (".raw", ".snd", ".vox" and the raw output of decoder
// programs), read with settings the user supplies.

#include "LRawSettings.h"
#include "LSoundSource.h"

class LRawFile {
public:
    // The whole file as samples of the settings' codec, rate and channel count.
    // Status 4 when the file cannot be opened, 1 for a codec outside 0..8.
    static LSoundSource OpenSource(const char* path, const LRawSettings& settings);
    // Dialogic ADPCM: always one channel (channels is not used); status 4 when
    // the file cannot be opened.
    static LSoundSource OpenSourceADPCM(const char* path, int rate, unsigned char channels);
};
