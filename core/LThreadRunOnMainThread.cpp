#include "LThreadRunOnMainThread.h"

#include "LApplicationLoopState.h"

#include <atomic>
#include <mutex>
#include <vector>

using platform::EventLoop;
using platform::LoopEvent;

namespace {

enum class DeliveryState { NotStarted, Running, Ended };

std::atomic<DeliveryState> sDeliveryState { DeliveryState::NotStarted };
int sHandlerId = 0; // main thread only
// Held while a record is checked against the delivery state and queued, and
// while delivery ends: a record posted by a worker as delivery ends would
// otherwise reach a loop with no handler left to run or free it.
std::mutex sDeliveryLock;

bool IsChannelEvent(const LoopEvent& event)
{
    return event.eventClass == LThreadRunOnMainThread::kEventClass &&
           event.kind == LThreadRunOnMainThread::kEventKind;
}

void DeleteRecord(LoopEvent& event)
{
    delete static_cast<LThreadRunOnMainThreadData*>(event.second);
    event.second = nullptr;
}

// A record that reaches the loop while no handler is installed (posted before
// Init, or in a process that never calls it) is freed unrun instead of lost.
void FreeRecordsNobodyRuns(EventLoop& loop)
{
    static std::once_flag once;
    std::call_once(once, [&loop] {
        loop.SetDisposer(LThreadRunOnMainThread::kEventClass, LThreadRunOnMainThread::kEventKind, DeleteRecord);
    });
}

} // namespace

LThreadRunOnMainThread::~LThreadRunOnMainThread()
{
    FlushAndDisable();
}

void LThreadRunOnMainThread::Init()
{
    EventLoop& loop = EventLoop::Main();
    FreeRecordsNobodyRuns(loop);
    if (sHandlerId == 0)
        sHandlerId = loop.AddHandler(kEventClass, kEventKind, HandleEvent);
    sDeliveryState.store(DeliveryState::Running);
}

void LThreadRunOnMainThread::Destroy()
{
    EventLoop* loop = EventLoop::Existing();
    std::vector<LThreadRunOnMainThreadData*> unrun;
    {
        std::lock_guard<std::mutex> guard(sDeliveryLock);
        sDeliveryState.store(DeliveryState::Ended);
        if (loop == nullptr)
            return;
        if (sHandlerId != 0) {
            loop->RemoveHandler(sHandlerId);
            sHandlerId = 0;
        }
        loop->RemoveMatching(IsChannelEvent, [&unrun](LoopEvent& event) {
            unrun.push_back(static_cast<LThreadRunOnMainThreadData*>(event.second));
            event.second = nullptr;
        });
    }
    // Nothing runs these any more; they are only freed (outside the lock, as a
    // record's destructor may post again and be refused).
    for (LThreadRunOnMainThreadData* data : unrun)
        delete data;
}

void LThreadRunOnMainThread::RunOnMainThread(LThreadRunOnMainThreadData* data)
{
    if (data == nullptr)
        return;
    LRecursiveMutexLocker locker(m_mutex);
    std::unique_lock<std::mutex> delivery(sDeliveryLock);
    EventLoop* loop = EventLoop::Existing();
    if (loop == nullptr || LApplicationIsEventLoopFinished() || sDeliveryState.load() == DeliveryState::Ended ||
        !m_enabled) {
        delivery.unlock();
        delete data;
        return;
    }
    FreeRecordsNobodyRuns(*loop);
    LoopEvent event;
    event.eventClass = kEventClass;
    event.kind = kEventKind;
    event.first = this;
    event.second = data;
    if (m_wakesLoop || m_priority == platform::LoopPriority::High)
        loop->Post(event, m_priority);
    else
        loop->PostWithNextTurn(event);
}

void LThreadRunOnMainThread::FlushAndDisable()
{
    LRecursiveMutexLocker locker(m_mutex);
    if (!m_enabled)
        return;
    Flush();
    m_enabled = false;
}

void LThreadRunOnMainThread::Flush()
{
    EventLoop* loop = EventLoop::Existing();
    if (loop == nullptr)
        return;
    loop->RemoveMatching([this](const LoopEvent& event) { return IsChannelEvent(event) && event.first == this; },
                         DeleteRecord);
}

bool LThreadRunOnMainThread::HandleEvent(const LoopEvent& event)
{
    auto* data = static_cast<LThreadRunOnMainThreadData*>(event.second);
    auto* channel = static_cast<LThreadRunOnMainThread*>(event.first);
    if (data == nullptr)
        return true;
    if (channel == nullptr) { // not ours to run, but still ours to free
        delete data;
        return true;
    }
    // Destroy calls run on the main thread too, so the flag needs no lock here.
    if (channel->m_enabled)
        data->MainThreadFunction();
    delete data;
    return true;
}
