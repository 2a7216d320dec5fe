#pragma once
#include "LSoundSink.h"

// Puts a rate converter in front of sinks whose rate differs from the rate the
// caller writes at.
class LSinkConvertRate {
public:
    explicit LSinkConvertRate(int inputRate) : rate(inputRate) {}

    // The sink itself (one more reference) at the same rate, else a converting sink.
    LSoundSink OpenSink(LSoundSink& sink, bool approximate) const;

private:
    int rate;
};
