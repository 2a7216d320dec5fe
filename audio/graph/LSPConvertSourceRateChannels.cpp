/*
 * Wraps the handle step by step, each step taking the previous one's result: stereo to mono
 * averages before the rate filter, mono to stereo duplicates after it.
 */
#include "LSPConvertSourceRateChannels.h"

#include "LSPConvChannels.h"
#include "LSPConvertRate.h"

void LSPConvertSourceRateChannels(int rate, unsigned char channels, LSoundSource& source)
{
    if (channels < source.GetChannels()) {
        LSPConvChannels down(channels);
        source = down.OpenSource(source);
    }
    if (rate != source.GetSampleRate()) {
        LSPConvertRate convert(rate, false);
        source = convert.OpenSource(source);
    }
    if (channels != source.GetChannels()) {
        LSPConvChannels up(channels);
        source = up.OpenSource(source);
    }
}
