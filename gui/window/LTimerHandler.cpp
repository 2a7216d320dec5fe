#include "LTimerHandler.h"

#include "EventLoop.h"

#include <glib.h>

#include <algorithm>
#include <cstdint>

namespace {

struct QueuedRequest {
    LTimerHandler* handler;
    int id;
    unsigned ms;
};

bool gTimersEnabled = true;
// In request order; never freed, so a handler destroyed at exit finds it.
std::vector<QueuedRequest>& gQueuedRequests = *new std::vector<QueuedRequest>;

GMainContext* MainContext()
{
    return static_cast<GMainContext*>(platform::EventLoop::Main().NativeContext());
}

gint64 FireTimeFromNow(unsigned ms)
{
    return g_get_monotonic_time() + gint64(ms) * 1000;
}

} // namespace

// A source driven only by its ready time: armed when the time is set,
// disarmed (-1) when it fires, so it stays installed between firings.
struct LTimerHandler::TimerSource {
    GSource base;
    LTimerHandler* handler;
};

int LTimerHandler::Dispatch(_GSource* source, int (*)(void*), void*)
{
    g_source_set_ready_time(source, -1);
    reinterpret_cast<TimerSource*>(source)->handler->TimerAction(source);
    return G_SOURCE_CONTINUE;
}

LTimerHandler::~LTimerHandler()
{
    TimerDestroy();
}

void LTimerHandler::TimerSet(int id, unsigned ms)
{
    if (id < 0)
        return;
    if (!gTimersEnabled) {
        if (!m_accepting)
            return;
        const bool pending = std::any_of(gQueuedRequests.begin(), gQueuedRequests.end(),
                                         [&](const QueuedRequest& r) { return r.handler == this && r.id == id; });
        if (!pending) // the first request's delay stands
            gQueuedRequests.push_back({ this, id, ms });
        return;
    }
    LRecursiveMutexLocker lock(m_mutex);
    if (!m_accepting)
        return;
    for (Installed& timer : m_timers) {
        if (timer.id == id) {
            g_source_set_ready_time(timer.source, FireTimeFromNow(ms));
            return;
        }
    }
    static GSourceFuncs funcs = { nullptr, nullptr, &Dispatch, nullptr, nullptr, nullptr };
    GSource* source = g_source_new(&funcs, sizeof(TimerSource));
    reinterpret_cast<TimerSource*>(source)->handler = this;
    g_source_set_ready_time(source, FireTimeFromNow(ms));
    g_source_attach(source, MainContext());
    m_timers.push_back({ id, source });
}

void LTimerHandler::TimerAction(_GSource* source)
{
    if (!m_accepting)
        return;
    int id = -1;
    {
        LRecursiveMutexLocker lock(m_mutex);
        for (const Installed& timer : m_timers)
            if (timer.source == source)
                id = timer.id;
    }
    // Not under the mutex: EvTimer may set and reset this handler's timers.
    if (id >= 0)
        EvTimer(id);
}

void LTimerHandler::TimerReset(int id)
{
    if (id < 0)
        return;
    LRecursiveMutexLocker lock(m_mutex);
    if (!m_accepting)
        return;
    for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
        if (it->id == id) {
            g_source_destroy(it->source);
            g_source_unref(it->source);
            m_timers.erase(it);
            return;
        }
    }
    DropQueuedRequests(id, false);
}

void LTimerHandler::TimerDestroy()
{
    DropQueuedRequests(0, true);
    LRecursiveMutexLocker lock(m_mutex);
    for (Installed& timer : m_timers) {
        g_source_destroy(timer.source);
        g_source_unref(timer.source);
    }
    m_timers.clear();
    m_accepting = false;
}

void LTimerHandler::DropQueuedRequests(int id, bool allIds)
{
    std::erase_if(gQueuedRequests,
                  [&](const QueuedRequest& r) { return r.handler == this && (allIds || r.id == id); });
}

void LTimerHandler::Enable(bool on)
{
    gTimersEnabled = on;
    if (!on)
        return;
    // A resumed request may queue nothing new (timers run now), but EvTimer
    // code is not involved here, so the list is taken whole first.
    std::vector<QueuedRequest> requests;
    requests.swap(gQueuedRequests);
    for (const QueuedRequest& r : requests)
        r.handler->TimerSet(r.id, r.ms);
}

bool LTimerHandler::IsEnabled()
{
    return gTimersEnabled;
}
