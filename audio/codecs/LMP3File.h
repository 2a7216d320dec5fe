#pragma once

#include "LSoundSource.h"

// The factory every MP3 reader of the system calls.
class LMP3File {
public:
    // A new gapless MP3 source for the file; never a null handle: a file that
    // cannot be opened gives status 4, one without a usable stream status 3.
    // With `scan`, a variable-bit-rate file without a frame count is read
    // through once at open so that its length is exact from the start.
    static LSoundSource OpenSource(const char* path, bool scan);
};
