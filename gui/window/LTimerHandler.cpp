#include "LTimerHandler.h"

#include "EventLoop.h"

#include <glib.h>

#include <algorithm>
#include <atomic>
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

// A source that keeps its own fire time (-1 while disarmed) and tells the
// loop about it before each wait. Setting a GLib ready time wakes the loop
// for another turn even when the main thread sets it from inside a turn (as a
// level meter's hold tick does with every frame, and every firing did when it
// disarmed the source); the loop reads this time before it waits anyway.
struct LTimerHandler::TimerSource {
    GSource base;
    LTimerHandler* handler;
    gint64 due; // monotonic microseconds, or -1
};

namespace {

std::atomic_ref<gint64> DueTime(_GSource* source)
{
    return std::atomic_ref<gint64>(reinterpret_cast<LTimerHandler::TimerSource*>(source)->due);
}

gboolean IsDue(GSource* source, gint* timeout)
{
    const gint64 due = DueTime(source).load(std::memory_order_relaxed);
    if (due < 0) {
        *timeout = -1;
        return FALSE;
    }
    const gint64 left = due - g_source_get_time(source);
    if (left <= 0) {
        *timeout = 0;
        return TRUE;
    }
    *timeout = gint(std::min<gint64>((left + 999) / 1000, G_MAXINT));
    return FALSE;
}

gboolean PrepareTimer(GSource* source, gint* timeout)
{
    return IsDue(source, timeout);
}

gboolean CheckTimer(GSource* source)
{
    gint timeout = 0;
    return IsDue(source, &timeout);
}

// Arms the source. The main thread is not waiting while it runs this; a
// loop waiting on it is woken to look again.
void Arm(_GSource* source, unsigned ms)
{
    DueTime(source).store(FireTimeFromNow(ms), std::memory_order_relaxed);
    GMainContext* context = g_source_get_context(source);
    if (context != nullptr && !platform::EventLoop::Main().IsMainThread())
        g_main_context_wakeup(context);
}

} // namespace

int LTimerHandler::Dispatch(_GSource* source, int (*)(void*), void*)
{
    DueTime(source).store(-1, std::memory_order_relaxed);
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
            Arm(timer.source, ms);
            return;
        }
    }
    static GSourceFuncs funcs = { &PrepareTimer, &CheckTimer, &Dispatch, nullptr, nullptr, nullptr };
    GSource* source = g_source_new(&funcs, sizeof(TimerSource));
    reinterpret_cast<TimerSource*>(source)->handler = this;
    reinterpret_cast<TimerSource*>(source)->due = FireTimeFromNow(ms);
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
