#pragma once

#include "LSoundProcess.h"

// Plays one source and blends a second one in over its first and last N frames:
// the result starts with the second source's head fading into the first source
// and ends fading from the first source into the second source's tail. Copy jobs
// put it in front of sinks that ask for it; it is not offered as an effect.
class LSPCrossMix : public LSoundProcess {
public:
    explicit LSPCrossMix(int fadeFrames = 0, const LSoundSource& partner = LSoundSource())
        : length(fadeFrames), second(partner)
    {
    }

    // The cross-mix stage (LSRCCrossMix) over the first source.
    LSoundSource OpenSource(LSoundSource& upstream) override;

    int GetLength() const { return length; }
    void SetLength(int fadeFrames) { length = fadeFrames; }
    const LSoundSource& GetSecondSource() const { return second; }
    void SetSecondSource(const LSoundSource& partner) { second = partner; }

private:
    int length;
    LSoundSource second;  // the closed source until one is given
};
