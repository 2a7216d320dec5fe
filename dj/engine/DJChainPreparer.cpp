/*
 * Runs callbacks on background threads in two ways. The first hands over one job at a time under a
 * mutex, its busy flag holding the slot from hand-over until the job returns. The second keeps one
 * fixed job and repeats it on semaphore wakes.
 */
#include "DJChainPreparer.h"

#include <pthread.h>
#include <utility>

bool DJChainPreparer::Run(std::function<void()> newWork, std::function<void()> newDone)
{
    std::unique_lock<std::mutex> lock(mutex);
    if (busy || quit)
        return false;
    work = std::move(newWork);
    done = std::move(newDone);
    // Set before the thread exists, so a notify sent before it waits is not lost: the predicate
    // sees the flag.
    busy = true;
    if (!thread.joinable()) {
        thread = std::thread([this] { ThreadMain(); });
        pthread_setname_np(thread.native_handle(), name);
    }
    wake.notify_one();
    return true;
}

bool DJChainPreparer::IsFinished()
{
    std::lock_guard<std::mutex> lock(mutex);
    return !busy;
}

void DJChainPreparer::Wait()
{
    std::unique_lock<std::mutex> lock(mutex);
    // The completion callback may still be running when this returns.
    finished.wait(lock, [this] { return !busy; });
}

void DJChainPreparer::Shutdown()
{
    {
        std::unique_lock<std::mutex> lock(mutex);
        finished.wait(lock, [this] { return !busy; });
        quit = true;
        wake.notify_one();
    }
    // Joined with the mutex released, since the thread must take it again to leave its wait.
    if (thread.joinable())
        thread.join();
}

void DJChainPreparer::ThreadMain()
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return quit || busy; });
        if (!busy)
            return;
        // Taken into locals because Run may refill both members while the completion callback is
        // still running.
        std::function<void()> running = std::move(work);
        std::function<void()> tell = std::move(done);
        lock.unlock();
        running();
        lock.lock();
        busy = false;
        finished.notify_all();
        lock.unlock();
        // Told after the work counts as finished, so that the main thread,
        // once told, finds it so.
        if (tell)
            tell();
        lock.lock();
    }
}

void DJWakeableWorker::Start(std::function<void()> newWork)
{
    if (thread.joinable())
        return;
    work = std::move(newWork);
    quit = false;
    thread = std::thread([this] {
        for (;;) {
            // A signal can interrupt the wait, which must not count as a wake.
            while (sem_wait(&wakes) != 0) {
            }
            if (quit.load())
                return;
            // Wakes that came meanwhile are served by this run.
            while (sem_trywait(&wakes) == 0) {
            }
            work();
        }
    });
    pthread_setname_np(thread.native_handle(), name);
}

void DJWakeableWorker::Stop()
{
    if (!thread.joinable())
        return;
    quit = true;
    sem_post(&wakes);
    thread.join();
}
