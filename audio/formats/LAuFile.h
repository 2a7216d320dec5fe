#pragma once
// Sun/NeXT AU files (".snd" header), read only.

#include "LSoundSource.h"

class LAuFile {
public:
    // Mu-law, A-law, signed 8-bit and big-endian 16-bit data. Failures give an
    // error source: 4 the file cannot be opened, 3 a short or wrong header or bad
    // values, 5 another encoding.
    static LSoundSource OpenSource(const char* path);
};
