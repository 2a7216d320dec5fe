#pragma once
#include "LSoundSource.h"

#include <vector>

// One piece of a concatenation: a source, or a gap of silence (an entry in error).
struct LSoundSourceCatEntry {
    LSoundSource source;
    int gapMilliseconds = 0;
};

// Collects sources to be played one after the other as one source.
class LSoundSourceCat {
public:
    // Appends the source (one more reference) without a gap.
    void AddSource(LSoundSource& source);
    // Appends a gap of silence.
    void AddGap(int milliseconds);
    // A new source over the entries so far, each converted to rate and channels when
    // its turn comes; later additions do not reach it.
    LSoundSource OpenSource(int rate, unsigned char channels);

private:
    std::vector<LSoundSourceCatEntry> entries;
};
