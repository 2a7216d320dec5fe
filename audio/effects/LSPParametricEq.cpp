/*
 * Opens a peaking-band stage from gain, frequency and Q and holds on to the newest one.
 */
#include "LSPParametricEq.h"

#include "LSRCParametricEq.h"

LSPParametricEq::LSPParametricEq(const LdB<signed char>& gainDb, int frequencyHz, double bandQ)
    : gain(gainDb), frequency(frequencyHz), q(bandQ)
{
}

LSPParametricEq::~LSPParametricEq()
{
    // Cleared before the handle closes, so the pointer does not outlive its stage.
    stagePointer = nullptr;
    stage.Close();
}

LSoundSource LSPParametricEq::OpenSource(LSoundSource& upstream)
{
    stagePointer = new LSRCParametricEq(upstream, gain.Get(), frequency, q);
    stage = LSoundSource(stagePointer);
    return stage;
}
