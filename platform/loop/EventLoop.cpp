#include "EventLoop.h"

#include <glib-unix.h>
#include <glib.h>

#include <atomic>
#include <cerrno>
#include <deque>
#include <memory>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

struct HandlerEntry {
    int id;
    uint32_t eventClass;
    uint32_t kind;
    EventLoop::Handler handler;
    bool removed = false; // removed while a dispatch was under way
};

gboolean WatchCallback(gint, GIOCondition, gpointer data)
{
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_CONTINUE;
}

void DeleteCallback(gpointer data)
{
    delete static_cast<std::function<void()>*>(data);
}

} // namespace

struct EventLoop::State {
    GMainContext* context = nullptr;
    std::thread::id mainThread;

    mutable std::mutex queueLock;
    std::deque<LoopEvent> queue;
    size_t highCount = 0; // high-priority events at the queue's front

    // Main thread only. Each entry stays where it is while a dispatch is
    // under way (a handler may add or remove handlers, itself too): removal
    // then only marks it, and the list is tidied once no dispatch runs.
    std::vector<std::unique_ptr<HandlerEntry>> handlers;
    int nextHandlerId = 1;
    int dispatchDepth = 0;
    bool handlersRemoved = false;

    struct DisposerEntry {
        uint32_t eventClass;
        uint32_t kind;
        EventLoop::Disposer dispose;
    };
    mutable std::mutex disposerLock; // disposers are set from any thread
    std::vector<DisposerEntry> disposers;

    int takingDepth = 0; // main thread only: TakeNext is taking events itself
    std::atomic<int> runDepth{0}; // changed on the main thread only; read from signal handlers too
    std::atomic<bool> quitRequested{false};
    int quitPipe[2] = {-1, -1};
    std::atomic<uint64_t> turns{0};
    void* queueSource = nullptr; // the GSource serving the queue
    int servingDepth = 0;        // main thread only: the queue source is serving

    bool PopFront(LoopEvent& out)
    {
        std::lock_guard<std::mutex> guard(queueLock);
        if (queue.empty())
            return false;
        out = queue.front();
        queue.pop_front();
        if (highCount > 0)
            --highCount;
        return true;
    }
};

// The GSource that serves the queue whenever the context runs (the application
// loop or a toolkit's nested loop). It stays quiet while the main thread takes
// events itself, so no event is served twice.
struct EventLoopAccess {
    struct QueueSource {
        GSource base;
        EventLoop* loop;
    };

    static bool Ready(EventLoop* loop)
    {
        EventLoop::State* s = loop->mState;
        // Serving from a timer's turn, the queue is as busy as when the
        // loop itself serves it: a loop nested in a handler leaves it alone.
        if (s->takingDepth > 0 || s->servingDepth > 0)
            return false;
        std::lock_guard<std::mutex> guard(s->queueLock);
        return !s->queue.empty();
    }

    static gboolean Prepare(GSource* source, gint* timeout)
    {
        *timeout = -1;
        EventLoop* loop = reinterpret_cast<QueueSource*>(source)->loop;
        loop->mState->turns.fetch_add(1, std::memory_order_relaxed);
        return Ready(loop);
    }

    static gboolean Check(GSource* source) { return Ready(reinterpret_cast<QueueSource*>(source)->loop); }

    // Serves the events queued when the turn began, so that a burst (a frame's
    // repaint requests) costs one turn instead of one each. Events posted
    // meanwhile wait for the next turn: input and redraws keep theirs. A
    // Quit, or a handler taking events itself, ends the batch.
    static gboolean DispatchQueued(GSource* source, GSourceFunc, gpointer)
    {
        EventLoop* loop = reinterpret_cast<QueueSource*>(source)->loop;
        EventLoop::State* s = loop->mState;
        ++s->servingDepth;
        for (size_t n = loop->Count(); n > 0 && s->takingDepth == 0 && !s->quitRequested.load(); --n) {
            LoopEvent event;
            if (!s->PopFront(event))
                break;
            loop->Dispatch(event);
        }
        --s->servingDepth;
        return G_SOURCE_CONTINUE;
    }

    // A one-shot timer. What its callback posts (a tick's repaint requests)
    // is served in the same turn, after it, as the queue source would serve
    // it in the next: the loop need not turn again before the frame is
    // asked for. Not while the queue is being served further out (a loop
    // nested in a handler) or taken by the main thread itself.
    static gboolean RunOnceCallback(gpointer data)
    {
        EventLoop* loop = EventLoop::Existing();
        const size_t queued = loop != nullptr ? loop->Count() : 0;
        (*static_cast<std::function<void()>*>(data))();
        if (loop == nullptr)
            return G_SOURCE_REMOVE;
        EventLoop::State* s = loop->mState;
        if (s->takingDepth == 0 && s->servingDepth == 0 && s->queueSource != nullptr && loop->Count() > queued)
            DispatchQueued(static_cast<GSource*>(s->queueSource), nullptr, nullptr);
        return G_SOURCE_REMOVE;
    }

    static gboolean QuitPipeReadable(gint fd, GIOCondition, gpointer data)
    {
        char buffer[64];
        while (read(fd, buffer, sizeof buffer) > 0) {
        }
        static_cast<EventLoop*>(data)->Quit();
        return G_SOURCE_CONTINUE;
    }

    static void Attach(EventLoop* loop)
    {
        static GSourceFuncs funcs = {Prepare, Check, DispatchQueued, nullptr, nullptr, nullptr};
        GSource* source = g_source_new(&funcs, sizeof(QueueSource));
        reinterpret_cast<QueueSource*>(source)->loop = loop;
        loop->mState->queueSource = source;
        g_source_set_priority(source, G_PRIORITY_DEFAULT);
        g_source_attach(source, loop->mState->context);
        g_source_unref(source);

        int* fds = loop->mState->quitPipe;
        if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
            GSource* watch = g_unix_fd_source_new(fds[0], G_IO_IN);
            g_source_set_callback(watch, G_SOURCE_FUNC(QuitPipeReadable), loop, nullptr);
            g_source_attach(watch, loop->mState->context);
            g_source_unref(watch);
        }
    }
};

EventLoop::EventLoop() : mState(new State)
{
    mState->context = g_main_context_default();
    mState->mainThread = std::this_thread::get_id();
    EventLoopAccess::Attach(this);
}

static std::atomic<EventLoop*> sExistingLoop{nullptr};

EventLoop& EventLoop::Main()
{
    static EventLoop* loop = [] {
        EventLoop* made = new EventLoop;
        sExistingLoop.store(made);
        return made;
    }();
    return *loop;
}

EventLoop* EventLoop::Existing()
{
    return sExistingLoop.load();
}

void EventLoop::BindToCurrentThread()
{
    mState->mainThread = std::this_thread::get_id();
}

bool EventLoop::IsMainThread() const
{
    return mState->mainThread == std::this_thread::get_id();
}

void EventLoop::PostWithNextTurn(const LoopEvent& event)
{
    std::lock_guard<std::mutex> guard(mState->queueLock);
    mState->queue.push_back(event);
}

void EventLoop::Post(const LoopEvent& event, LoopPriority priority)
{
    {
        std::lock_guard<std::mutex> guard(mState->queueLock);
        if (priority == LoopPriority::High) {
            mState->queue.insert(mState->queue.begin() + static_cast<std::ptrdiff_t>(mState->highCount), event);
            ++mState->highCount;
        } else {
            mState->queue.push_back(event);
        }
    }
    // The thread inside a turn of the context looks at the queue before it
    // waits again: waking it would only cost another turn.
    if (!g_main_context_is_owner(mState->context))
        g_main_context_wakeup(mState->context);
}

size_t EventLoop::Count() const
{
    std::lock_guard<std::mutex> guard(mState->queueLock);
    return mState->queue.size();
}

size_t EventLoop::CountMatching(const Match& match) const
{
    std::lock_guard<std::mutex> guard(mState->queueLock);
    size_t n = 0;
    for (const LoopEvent& e : mState->queue)
        n += match(e) ? 1 : 0;
    return n;
}

size_t EventLoop::RemoveMatching(const Match& match, const std::function<void(LoopEvent&)>& removed)
{
    std::vector<LoopEvent> taken;
    {
        std::lock_guard<std::mutex> guard(mState->queueLock);
        std::deque<LoopEvent> kept;
        size_t high = 0;
        for (size_t i = 0; i < mState->queue.size(); ++i) {
            LoopEvent& e = mState->queue[i];
            if (match(e)) {
                taken.push_back(e);
            } else {
                high += i < mState->highCount ? 1 : 0;
                kept.push_back(e);
            }
        }
        mState->queue.swap(kept);
        mState->highCount = high;
    }
    if (removed)
        for (LoopEvent& e : taken)
            removed(e);
    return taken.size();
}

bool EventLoop::TakeNext(LoopEvent& out, uint32_t timeoutMs)
{
    ++mState->takingDepth;
    const gint64 deadline = g_get_monotonic_time() + gint64(timeoutMs) * 1000;
    bool got = false;
    for (;;) {
        if (mState->PopFront(out)) {
            got = true;
            break;
        }
        const gint64 now = g_get_monotonic_time();
        if (now >= deadline)
            break;
        // Block in the context until something happens or the time is up;
        // a Post from another thread wakes it at once.
        bool expired = false;
        GSource* timer = g_timeout_source_new(static_cast<guint>((deadline - now + 999) / 1000));
        g_source_set_callback(
            timer, [](gpointer flag) -> gboolean { *static_cast<bool*>(flag) = true; return G_SOURCE_REMOVE; },
            &expired, nullptr);
        g_source_attach(timer, mState->context);
        g_main_context_iteration(mState->context, TRUE);
        g_source_destroy(timer);
        g_source_unref(timer);
    }
    --mState->takingDepth;
    return got;
}

bool EventLoop::TakeMatching(const Match& match, LoopEvent& out)
{
    std::lock_guard<std::mutex> guard(mState->queueLock);
    for (size_t i = 0; i < mState->queue.size(); ++i) {
        if (match(mState->queue[i])) {
            out = mState->queue[i];
            mState->queue.erase(mState->queue.begin() + static_cast<std::ptrdiff_t>(i));
            if (i < mState->highCount)
                --mState->highCount;
            return true;
        }
    }
    return false;
}

bool EventLoop::Dispatch(const LoopEvent& event)
{
    // Newest first, over the handlers installed when the event came: those
    // added meanwhile wait for the next event, those removed meanwhile are
    // passed over.
    State* s = mState;
    bool handled = false;
    ++s->dispatchDepth;
    for (size_t i = s->handlers.size(); i > 0 && !handled; --i) {
        HandlerEntry* entry = s->handlers[i - 1].get();
        if (!entry->removed && entry->eventClass == event.eventClass && (entry->kind == 0 || entry->kind == event.kind))
            handled = entry->handler(event);
    }
    if (--s->dispatchDepth == 0 && s->handlersRemoved) {
        s->handlersRemoved = false;
        std::erase_if(s->handlers, [](const std::unique_ptr<HandlerEntry>& e) { return e->removed; });
    }
    if (handled)
        return true;
    Disposer dispose = nullptr;
    {
        std::lock_guard<std::mutex> guard(mState->disposerLock);
        for (const State::DisposerEntry& d : mState->disposers)
            if (d.eventClass == event.eventClass && d.kind == event.kind)
                dispose = d.dispose;
    }
    if (dispose != nullptr) {
        LoopEvent owned = event;
        dispose(owned);
    }
    return false;
}

void EventLoop::SetDisposer(uint32_t eventClass, uint32_t kind, Disposer dispose)
{
    std::lock_guard<std::mutex> guard(mState->disposerLock);
    for (State::DisposerEntry& d : mState->disposers) {
        if (d.eventClass == eventClass && d.kind == kind) {
            d.dispose = dispose;
            return;
        }
    }
    mState->disposers.push_back({eventClass, kind, dispose});
}

int EventLoop::AddHandler(uint32_t eventClass, uint32_t kind, Handler handler)
{
    const int id = mState->nextHandlerId++;
    mState->handlers.push_back(std::make_unique<HandlerEntry>(HandlerEntry{id, eventClass, kind, std::move(handler)}));
    return id;
}

void EventLoop::RemoveHandler(int handlerId)
{
    State* s = mState;
    for (auto it = s->handlers.begin(); it != s->handlers.end(); ++it) {
        if ((*it)->id == handlerId && !(*it)->removed) {
            if (s->dispatchDepth > 0) {
                (*it)->removed = true;
                s->handlersRemoved = true;
            } else {
                s->handlers.erase(it);
            }
            return;
        }
    }
}

void EventLoop::Run()
{
    ++mState->runDepth;
    while (!mState->quitRequested.load())
        g_main_context_iteration(mState->context, TRUE);
    // A quit ends the innermost run only (a modal loop inside the application
    // loop), so it is consumed here.
    mState->quitRequested.store(false);
    --mState->runDepth;
}

bool EventLoop::IsRunning() const
{
    return mState->runDepth.load() > 0;
}

bool EventLoop::IsQuitRequested() const
{
    return mState->quitRequested.load();
}

void EventLoop::Quit()
{
    mState->quitRequested.store(true);
    g_main_context_wakeup(mState->context);
}

void EventLoop::QuitFromSignal()
{
    // Only write(2) here: it is async-signal-safe; the watch on the read end
    // turns it into Quit on the main thread.
    if (mState->quitPipe[1] >= 0) {
        const int saved = errno;
        const char byte = 1;
        ssize_t ignored = write(mState->quitPipe[1], &byte, 1);
        (void)ignored;
        errno = saved;
    }
}

unsigned EventLoop::AddTimer(uint32_t delayMs, std::function<void()> callback)
{
    GSource* source = g_timeout_source_new(delayMs);
    g_source_set_callback(source, EventLoopAccess::RunOnceCallback, new std::function<void()>(std::move(callback)),
                          DeleteCallback);
    const unsigned id = g_source_attach(source, mState->context);
    g_source_unref(source);
    return id;
}

unsigned EventLoop::WatchReadable(int fd, std::function<void()> callback)
{
    GSource* source = g_unix_fd_source_new(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR));
    g_source_set_callback(source, G_SOURCE_FUNC(WatchCallback),
                          new std::function<void()>(std::move(callback)), DeleteCallback);
    const unsigned id = g_source_attach(source, mState->context);
    g_source_unref(source);
    return id;
}

bool EventLoop::RemoveSource(unsigned sourceId)
{
    GSource* source = g_main_context_find_source_by_id(mState->context, sourceId);
    if (source == nullptr)
        return false;
    g_source_destroy(source);
    return true;
}

bool EventLoop::IterateOnce(bool mayBlock)
{
    return g_main_context_iteration(mState->context, mayBlock ? TRUE : FALSE);
}

void EventLoop::IterateBesideQueue(unsigned turns)
{
    ++mState->takingDepth; // holds the queue source back, as TakeNext does
    for (unsigned i = 0; i < turns && g_main_context_pending(mState->context); ++i)
        g_main_context_iteration(mState->context, FALSE);
    --mState->takingDepth;
}

uint64_t EventLoop::Turns() const
{
    return mState->turns.load(std::memory_order_relaxed);
}

void* EventLoop::NativeContext() const
{
    return mState->context;
}

} // namespace platform
