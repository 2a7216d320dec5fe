#pragma once
// ".moh" files: speech in segments, each compressed with an adaptive
// predictive code. Opening decodes every segment into its own temporary file
// and returns one source that plays them one after another (11025 Hz, mono).

#include "LSoundSource.h"

class LMOHSource {
public:
    static constexpr int kSampleRateHz = 11025;

    // Never fails: a file that yields no segment gives an empty source. The
    // segment files live in a private folder of this open and are removed as
    // soon as they are open for playing, so nothing stays behind. A segment
    // whose checksum fails ends the file there; its index goes to
    // badSegment when given (-1 when every checksum held).
    static LSoundSource OpenSource(const char* path, int* badSegment = nullptr);
};
