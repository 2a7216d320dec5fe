// A piece of work a worker thread hands to the main thread. The delivery
// channel owns it from the moment it is handed over and deletes it exactly
// once, whether it ran, was flushed or was dropped.
#pragma once

class LThreadRunOnMainThreadData {
public:
    virtual ~LThreadRunOnMainThreadData() = default;
    virtual void MainThreadFunction() = 0; // runs on the main thread
};
