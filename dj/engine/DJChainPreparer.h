#pragma once
// The thread that seeks and primes a playing deck's new chains while the old
// ones play, so that the main thread only plans the change and later hands
// the chains over: a tempo stage's priming never holds up the main loop (and
// the controller events waiting on it). One piece of work at a time; the
// thread is started by the first one, so a console that never changes a
// playing deck's chain costs no thread.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <semaphore.h>
#include <thread>

class DJChainPreparer {
public:
    explicit DJChainPreparer(const char* threadName = "Chain preparer") : name(threadName) {}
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

    const char* name;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable finished;
    std::function<void()> work;
    std::function<void()> done;
    bool busy = false;
    bool quit = false;
    std::thread thread;
};


// A thread that runs one piece of work each time it is woken, woken from any
// thread (the output feeder's too: no lock, no allocation) through a
// semaphore. Wakes while the work runs make it run once more.
class DJWakeableWorker {
public:
    explicit DJWakeableWorker(const char* threadName) : name(threadName) { sem_init(&wakes, 0, 0); }
    ~DJWakeableWorker()
    {
        Stop();
        sem_destroy(&wakes);
    }
    DJWakeableWorker(const DJWakeableWorker&) = delete;
    DJWakeableWorker& operator=(const DJWakeableWorker&) = delete;

    // Main thread, before the first Wake: starts the thread (once).
    void Start(std::function<void()> work);
    bool IsStarted() const { return thread.joinable(); }
    // Any thread.
    void Wake() { sem_post(&wakes); }
    // Waits for the work under way and ends the thread.
    void Stop();

private:
    const char* name;
    sem_t wakes;
    std::atomic<bool> quit {false};
    std::function<void()> work;
    std::thread thread;
};
