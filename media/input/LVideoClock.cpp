/*
 * Reads the system's monotonic clock as whole milliseconds and shares one stateless reader,
 * created on the first call to Monotonic.
 */
#include "LVideoClock.h"

#include <ctime>

namespace {

class MonotonicClock final : public LVideoClock {
public:
    int64_t NowMs() const override
    {
        timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    }
};

} // namespace

const LVideoClock& LVideoClock::Monotonic()
{
    static const MonotonicClock clock;
    return clock;
}
