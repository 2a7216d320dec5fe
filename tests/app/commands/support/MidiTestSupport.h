#pragma once
// Serving the program's loop in the MIDI tests until what the recorder
// queued for the main thread has arrived.

#include "EventLoop.h"

#include <chrono>
#include <functional>

// Serves queued events until done() holds; false after 20 s.
inline bool RunUntil(const std::function<bool()>& done)
{
    auto& loop = platform::EventLoop::Main();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        platform::LoopEvent event;
        if (loop.TakeNext(event, 20))
            loop.Dispatch(event);
    }
    return true;
}
