#pragma once
#include "LSoundSource.h"

// Makes loop nodes: a source played up to a loop end, then [start, end) for ever.
class LLoopSource {
public:
    LLoopSource() = default;
    // An error source with status 8 when end is below 0, start is not below the
    // source's end, or end lies before start.
    LSoundSource OpenSource(LSoundSource& source, int start, int end);
};
