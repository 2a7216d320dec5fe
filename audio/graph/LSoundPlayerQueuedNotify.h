#pragma once

#include <atomic>

// Runs EvNotify on the main thread after PostQueueNotify from any thread,
// through the application event loop. Posts made while one is still queued
// are answered by that one EvNotify, which reads its owner's flags then.
class LSoundPlayerQueuedNotify {
public:
    LSoundPlayerQueuedNotify();
    virtual ~LSoundPlayerQueuedNotify();
    LSoundPlayerQueuedNotify(const LSoundPlayerQueuedNotify&) = delete;
    LSoundPlayerQueuedNotify& operator=(const LSoundPlayerQueuedNotify&) = delete;

    // Any thread, real-time safe apart from the queue's short lock.
    void PostQueueNotify();
    // Main thread: withdraws an undelivered EvNotify; call before destruction.
    void ThreadQueuedNotifyDestroy();

    virtual void EvNotify() = 0;

private:
    static void InstallHandler();
    std::atomic<bool> queued {false};
};
