/*
 * Keeps one process-wide atomic flag that only goes from false to true.
 */
#include "LApplicationLoopState.h"

#include <atomic>

static std::atomic<bool> sEventLoopFinished { false };

void LApplicationSetEventLoopFinished()
{
    sEventLoopFinished.store(true);
}

bool LApplicationIsEventLoopFinished()
{
    return sEventLoopFinished.load();
}
