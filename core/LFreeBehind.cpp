/*
 * Callers queue holders under m_lock, and a single worker swaps the whole queue out, destroys it
 * unlocked, then signals waiters.
 */
#include "LFreeBehind.h"

LFreeBehind::~LFreeBehind()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
    }
    m_wake.notify_one();
    // Joined with m_lock released, since Run needs it to finish; not joinable if nothing was ever
    // handed over.
    if (m_thread.joinable())
        m_thread.join();
}

void LFreeBehind::Hand(std::unique_ptr<Holder> holder)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_waiting.push_back(std::move(holder));
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Run(); });
    }
    m_wake.notify_one();
}

void LFreeBehind::Wait()
{
    std::unique_lock<std::mutex> guard(m_lock);
    m_done.wait(guard, [this] { return m_waiting.empty() && !m_freeing; });
}

void LFreeBehind::Run()
{
    std::unique_lock<std::mutex> guard(m_lock);
    for (;;) {
        m_wake.wait(guard, [this] { return m_stopping || !m_waiting.empty(); });
        // Tests the queue, not m_stopping, so holders still queued at shutdown are freed first.
        if (m_waiting.empty())
            return;
        // Freed outside the lock: a hand-over never waits for a free.
        std::vector<std::unique_ptr<Holder>> batch;
        batch.swap(m_waiting);
        // Set before unlocking: m_waiting is already empty, so Wait would otherwise return
        // mid-free.
        m_freeing = true;
        guard.unlock();
        batch.clear();
        guard.lock();
        m_freeing = false;
        m_done.notify_all();
    }
}
