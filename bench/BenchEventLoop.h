#pragma once
// Serves what waits on the program's loop (queued requests, the toolkit's
// events and draws) without waiting, for benches that run real windows.

#include "EventLoop.h"
#include "LProcessEventQueue.h"

inline void BenchServeLoop()
{
    platform::EventLoop& loop = platform::EventLoop::Main();
    for (int turns = 0; turns < 100000; ++turns) {
        platform::LoopEvent event;
        const bool queued = loop.TakeNext(event, 0);
        if (queued)
            LProcessDispatchTaken(event);
        if (!loop.IterateOnce(false) && !queued)
            return;
    }
}
