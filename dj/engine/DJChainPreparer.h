#pragma once
// The thread that seeks and primes a playing deck's new chains while the old
// ones play, so that the main thread only plans the change and later hands
// the chains over: a tempo stage's priming never holds up the main loop (and
// the controller events waiting on it). One piece of work at a time; the
// thread is started by the first one, so a console that never changes a
// playing deck's chain costs no thread.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class DJChainPreparer {
public:
    DJChainPreparer() = default;
    ~DJChainPreparer() { Shutdown(); }
    DJChainPreparer(const DJChainPreparer&) = delete;
    DJChainPreparer& operator=(const DJChainPreparer&) = delete;

    // Main thread: runs work on the preparer thread, then done there (done
    // tells the main thread; it must not wait for it). False while earlier
    // work is still running.
    bool Run(std::function<void()> work, std::function<void()> done);
    // Main thread: whether the last work finished.
    bool IsFinished();
    // Main thread: waits until the last work finished.
    void Wait();
    // Waits for the work under way and ends the thread.
    void Shutdown();

private:
    void ThreadMain();

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable finished;
    std::function<void()> work;
    std::function<void()> done;
    bool busy = false;
    bool quit = false;
    std::thread thread;
};
