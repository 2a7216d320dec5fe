/*
 * Wraps a source in one or two rate converters.
 */
#include "LSPConvertRate.h"

#include "LSRCConvertRate.h"

LSoundSource LSPConvertRate::OpenSource(LSoundSource& source)
{
    if (source.Error() || source.GetSampleRate() == rate)
        return source;
    // For 192000 to 44100, 192000 / 4 is 48000, above the target, so a stage to 88200 comes first.
    if ((source.GetSampleRate() >> kSingleStageMaxReductionShift) > rate)
        source = LSoundSource(new LSRCConvertRate(source, 2 * rate, false, approximate));
    return LSoundSource(new LSRCConvertRate(source, rate, false, approximate));
}
