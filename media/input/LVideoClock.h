#pragma once
// The time base of the video jobs' throttles and pacing: a monotonic
// millisecond count behind an interface, so tests can step it.

#include <cstdint>

class LVideoClock {
public:
    virtual ~LVideoClock() = default;
    virtual int64_t NowMs() const = 0;

    // CLOCK_MONOTONIC: never jumps with the wall clock.
    static const LVideoClock& Monotonic();
};
