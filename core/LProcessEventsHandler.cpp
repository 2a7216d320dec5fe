#include "LProcessEventsHandler.h"

#include "LSignalObjectGroup.h"

#include <algorithm>
#include <ctime>
#include <functional>
#include <vector>

using platform::EventLoop;
using platform::LoopEvent;

namespace {

// Elapsed time is measured on the monotonic clock, so setting the system
// clock neither ends a wait early nor stretches it.
int64_t NowMs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

// Watches the read ends of the awaited signal objects. Each watch is one-shot:
// it posts a wake-up event, which ends the wait's current slice at once, and
// removes itself, so a set signal cannot keep a nested loop spinning; the
// wait re-arms it while it goes on. Without a watch the slices still poll.
class LProcessEventsHandler::SignalWatch {
public:
    SignalWatch(std::vector<int> descriptors, std::function<bool()> isSignaled)
        : m_isSignaled(std::move(isSignaled))
    {
        m_members.reserve(descriptors.size());
        for (int descriptor : descriptors)
            if (descriptor >= 0)
                m_members.push_back({ descriptor, 0 });
    }

    ~SignalWatch()
    {
        EventLoop& loop = EventLoop::Main();
        for (Member& member : m_members)
            if (member.sourceId != 0)
                loop.RemoveSource(member.sourceId);
        loop.RemoveMatching([this](const LoopEvent& event) { return IsOwnWakeUp(event); });
    }

    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

    bool IsSignaled() const { return m_isSignaled(); }

    void Arm()
    {
        EventLoop& loop = EventLoop::Main();
        for (Member& member : m_members) {
            if (member.sourceId != 0)
                continue;
            Member* watched = &member; // m_members never grows after construction
            member.sourceId = loop.WatchReadable(member.descriptor, [watched] {
                EventLoop& mainLoop = EventLoop::Main();
                LoopEvent wakeUp;
                wakeUp.eventClass = kEventClassSignalWakeUp;
                wakeUp.kind = kEventSignalWakeUp;
                wakeUp.value = watched->descriptor;
                mainLoop.Post(wakeUp);
                mainLoop.RemoveSource(watched->sourceId);
                watched->sourceId = 0;
            });
        }
    }

private:
    struct Member {
        int descriptor;
        unsigned sourceId;
    };

    bool IsOwnWakeUp(const LoopEvent& event) const
    {
        if (event.eventClass != kEventClassSignalWakeUp || event.kind != kEventSignalWakeUp)
            return false;
        return std::any_of(m_members.begin(), m_members.end(),
                           [&](const Member& member) { return member.descriptor == event.value; });
    }

    std::function<bool()> m_isSignaled;
    std::vector<Member> m_members;
};

int LProcessEventsHandler::ClearEventQueue()
{
    if (m_busy)
        return 2;
    m_busy = true;
    const int result = LProcessClearEventQueue(m_job);
    m_busy = false;
    return result;
}

int LProcessEventsHandler::ProcessWaitAndProcessEvents(unsigned ms)
{
    if (ms == 0)
        return kWaitTimedOut;
    return WaitAndProcessEvents(nullptr, ms);
}

int LProcessEventsHandler::ProcessWaitForeverAndProcessEvents()
{
    return WaitAndProcessEvents(nullptr, kWaitForeverMs);
}

int LProcessEventsHandler::ProcessWaitSignalAndProcessEvents(LSignalObjectRef ref, unsigned ms)
{
    if (ms == 0)
        return kWaitTimedOut;
    SignalWatch watch({ ref.GetReadDescriptor() }, [ref] { return ref.IsSignaled(); });
    return WaitAndProcessEvents(&watch, ms);
}

int LProcessEventsHandler::ProcessWaitSignalForeverAndProcessEvents(LSignalObjectRef ref)
{
    return ProcessWaitSignalAndProcessEvents(ref, kWaitForeverMs);
}

int LProcessEventsHandler::ProcessWaitSignalObjectGroupAndProcessEvents(LSignalObjectGroup& group, unsigned ms)
{
    if (ms == 0)
        return kWaitTimedOut;
    std::vector<int> descriptors;
    for (int i = 0; i < group.GetCount(); ++i)
        descriptors.push_back(group.GetReadDescriptor(i));
    SignalWatch watch(std::move(descriptors), [&group] { return group.IsSignaled(); });
    return WaitAndProcessEvents(&watch, ms);
}

int LProcessEventsHandler::WaitAndProcessEvents(SignalWatch* watch, unsigned ms)
{
    EventLoop& loop = EventLoop::Main();
    const bool limited = ms != kWaitForeverMs;
    const int64_t start = NowMs();
    for (;;) {
        if (watch != nullptr && watch->IsSignaled())
            return kWaitSignaled;
        // A quit of the application (SIGTERM, the last window closing) ends
        // the wait like a stop, so the job can wind down.
        if (IsProcessEventHandlerToStop() || (m_job != nullptr && m_job->IsToStop()) || loop.IsQuitRequested())
            return kWaitStopped;
        uint32_t sliceMs = kSliceMs;
        if (limited) {
            const int64_t elapsedMs = NowMs() - start;
            if (elapsedMs >= int64_t(ms))
                return kWaitTimedOut;
            sliceMs = uint32_t(std::min<int64_t>(sliceMs, int64_t(ms) - elapsedMs));
        }
        if (watch != nullptr)
            watch->Arm();
        LoopEvent event;
        if (loop.TakeNext(event, sliceMs))
            LProcessDispatchTaken(event);
    }
}
