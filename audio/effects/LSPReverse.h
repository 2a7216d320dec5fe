#pragma once

#include "LSoundSource.h"

// Maker of the reversed source (LSRCReverse); no settings of its own.
class LSPReverse {
public:
    static LSoundSource OpenSource(LSoundSource& source);
};
