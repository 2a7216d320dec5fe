#pragma once

#include "LSoundProcess.h"

// Picks the stage that brings a source to the target channel count.
class LSPConvChannels : public LSoundProcess {
public:
    explicit LSPConvChannels(unsigned char targetChannels) : channels(targetChannels) {}

    // The source itself when it is in error, has no channels, the target is 0 or the
    // counts already match; otherwise a new converting stage.
    LSoundSource OpenSource(LSoundSource& source) override;

private:
    unsigned char channels;
};
