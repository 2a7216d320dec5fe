#pragma once

#include "LSoundSource.h"

// Base of the settings objects that build a stage over a source: the effects and the
// graph's own converters. A converter is made for one OpenSource call and dropped.
class LSoundProcess {
public:
    LSoundProcess() = default;
    virtual ~LSoundProcess() = default;

    // A new handle to the stage over upstream, or upstream itself (one more reference)
    // when nothing needs to change.
    virtual LSoundSource OpenSource(LSoundSource& upstream) = 0;
};
