/*
 * Hands back the given sink when the rates agree, otherwise one wrapped in a converter.
 */
#include "LSinkConvertRate.h"

#include "LSinkConvertRateBase.h"

LSoundSink LSinkConvertRate::OpenSink(LSoundSink& sink, bool approximate) const
{
    if (sink.GetSampleRate() == rate)
        return sink;
    return LSoundSink(new LSinkConvertRateBase(sink, rate, approximate));
}
