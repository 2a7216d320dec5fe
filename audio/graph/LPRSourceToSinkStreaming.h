#pragma once
#include "LProcessInterface.h"
#include "LSoundSink.h"
#include "LSoundSource.h"

// The data of the job that copies a source that may still be growing (a decoder's
// output) into a sink, showing how much has been read.
struct LPRSourceToSinkStreaming {
    const char* statusText = "";
    LSoundSource source;
    LSoundSink sink;
    int expectedMilliseconds = 0;  // 0: unknown, the progress stays indeterminate
};

constexpr int kStreamingReportIntervalMs = 200;
constexpr int kStreamingWaitMs = 150;
constexpr int kStreamingStatusBytes = 260;

// 0 once the source has stopped growing and all of it is written, 1 stopped, 2
// source or sink in error.
LProcessResult Process(LProcessInterface& job, LPRSourceToSinkStreaming& data);
