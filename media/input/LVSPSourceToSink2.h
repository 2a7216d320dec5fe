#pragma once
// The copy loop of a conversion: frames from a video source and sound from a
// sound source go into the writer's sinks, the sound kept at most half a
// second ahead of the video (gaps filled with silence) and drained after the
// last frame. Progress and the video position go to the job.

#include "LProcessInterface.h"
#include "LSoundSink.h"
#include "LSoundSource.h"
#include "LVideoClock.h"
#include "LVideoSinkBase.h"
#include "LVideoSource.h"

#include <cstdint>

struct LVSPSourceToSink2 {
    LVideoSource videoSource;
    LVideoSink videoSink;
    LSoundSource soundSource;
    LSoundSink soundSink;
    int32_t timeLimitMs = 0;          // stop after the first frame at or beyond it; 0 or less: none
    bool frameDropped = false;        // set when a frame whose time did not advance was skipped
    bool writeFailed = false;         // set when the video sink refused a frame
    int32_t resultTimeMs = 0;         // the time of the last frame the video sink accepted
    bool stopSoundAtVideoEnd = false; // drain the sound only up to the last frame's time
    bool waitWithoutLimit = false;    // await each frame without limit; a failed read ends the copy
    const LVideoClock* clock = nullptr; // status throttle and read retries; monotonic when none
};

// Failed reads in a row after which the video counts as finished.
constexpr int kCopyLoopMaxMisses = 299;
// The least time a retried read takes, waited through the job when the
// source answered sooner.
constexpr unsigned kCopyLoopReadRetryMs = 100;

// 0 done, 1 stopped, 2 failed (a video source in error, a refused frame).
// Afterwards the record's handles hold error nodes (video source code 1,
// video sink code 2, sound closed), which finishes the writer's file.
LProcessResult Process(LProcessInterface& job, LVSPSourceToSink2& record, const char* statusText);
