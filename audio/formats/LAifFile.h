#pragma once
// AIFF and AIFC files: the reader and the writers.

#include "LAiffHeaders.h"
#include "LSoundSink.h"
#include "LSoundSource.h"

class LAifFile {
public:
    // Signed PCM of either byte order, 32-bit float, A-law and mu-law. Failures give
    // an error source: 4 the file cannot be opened, 3 a missing, short or out of
    // range chunk, 7 an AIFC compression type without a reader here.
    static LSoundSource OpenSource(const char* path);
    // The A-law (format 2) and mu-law (format 3) writers; anything else gives the
    // error sink.
    static LSoundSink OpenSinkAIFFC(const char* path, int rate, unsigned char channels, unsigned short bits,
                                    AIFFFormatType format);
};

// A writer for format 0 (AIFF, 8/16/24/32-bit), 1 (AIFC 16-bit little-endian), 2
// or 3 (AIFC A-law, mu-law, 8 bits or fewer requested); otherwise the error sink.
LSoundSink OpenAIFFSink(const char* path, int rate, unsigned char channels, unsigned short bits,
                        AIFFFormatType format);
