#pragma once
// The application event loop: one queue of typed events per process, served on
// the main thread together with timers, descriptor watches and (later) the
// toolkit's own events, all on one GLib main context.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace platform {

// Four-character event codes as integers ('LNot' -> 0x4C4E6F74).
constexpr uint32_t FourCC(const char (&code)[5])
{
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
           (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}

// A queued event. The meaning of the parameters belongs to the event's class;
// the queue never owns what they point to.
struct LoopEvent {
    uint32_t eventClass = 0;
    uint32_t kind = 0;
    void* first = nullptr;
    void* second = nullptr;
    int64_t value = 0;
};

enum class LoopPriority { Standard, High };

class EventLoop {
public:
    using Handler = std::function<bool(const LoopEvent&)>; // true when it handled the event
    using Match = std::function<bool(const LoopEvent&)>;

    // The process's loop. The thread that first asks for it (or that calls
    // BindToCurrentThread) is the main thread.
    static EventLoop& Main();
    // The process's loop once Main has made it, else null. Async-signal-safe.
    static EventLoop* Existing();
    void BindToCurrentThread();
    bool IsMainThread() const;

    // Any thread. Events of one priority keep the order they were posted in;
    // high-priority events go before all standard ones. One turn of the loop
    // serves every event queued when it began; an event posted on the thread
    // running the loop wakes nothing (the loop looks at the queue before it
    // waits again).
    void Post(const LoopEvent& event, LoopPriority priority = LoopPriority::Standard);
    // Any thread: queued like Post, but the loop is not woken for it; it is
    // served with the next turn the loop takes for something else. For
    // reports whose owner has the loop turn anyway (a timer ticking every few
    // milliseconds), where a wake-up of their own would only cost a turn.
    void PostWithNextTurn(const LoopEvent& event);
    size_t Count() const;
    size_t CountMatching(const Match& match) const;
    // Removes every queued event that matches, keeping the others in order;
    // `removed` sees each removed event (after the queue lock is released).
    size_t RemoveMatching(const Match& match, const std::function<void(LoopEvent&)>& removed = {});

    // Main thread. TakeNext waits at most timeoutMs for an event (timers and
    // watches keep running meanwhile); TakeMatching never waits.
    bool TakeNext(LoopEvent& out, uint32_t timeoutMs);
    bool TakeMatching(const Match& match, LoopEvent& out);
    // Hands the event to the installed handlers, newest first, until one
    // handles it. Returns whether one did.
    bool Dispatch(const LoopEvent& event);
    // kind 0 matches every kind of the class.
    int AddHandler(uint32_t eventClass, uint32_t kind, Handler handler);
    void RemoveHandler(int handlerId);
    // Any thread. An event of this class and kind that no handler takes is
    // given to `dispose` instead of being dropped, so an event that owns what
    // it points to (a worker's record) is freed even when nobody runs it.
    using Disposer = void (*)(LoopEvent& event);
    void SetDisposer(uint32_t eventClass, uint32_t kind, Disposer dispose);

    // Runs a loop on the main thread: queued events, timers and watches are
    // served until Quit, which ends the innermost running loop (a Quit made
    // before Run ends the next Run at once).
    void Run();
    bool IsRunning() const; // async-signal-safe
    // A Quit is pending that the innermost Run has not consumed yet, so
    // waits running inside that loop can end early.
    bool IsQuitRequested() const;
    void Quit(); // any thread
    // Async-signal-safe form of Quit, for SIGINT/SIGTERM handlers.
    void QuitFromSignal();

    // One-shot timer; the callback runs on the main thread.
    unsigned AddTimer(uint32_t delayMs, std::function<void()> callback);
    // Repeating watch: the callback runs on the main thread whenever fd is
    // readable (or closed) until Unwatch.
    unsigned WatchReadable(int fd, std::function<void()> callback);
    bool RemoveSource(unsigned sourceId); // a timer or a watch

    // Runs one turn of the context without blocking (for pumps that also want
    // timers and watches served). Returns whether anything was dispatched.
    bool IterateOnce(bool mayBlock);
    // Main thread. Up to `turns` non-blocking turns for the loop's other
    // sources (input, timers, the toolkit's frames) while the queue is left
    // to its caller, stopping when nothing is ready. The toolkit paints at a
    // lower priority than events and timers: a job that serves the queue
    // itself between steps of its work nearly always finds one of them
    // waiting, and its window would not paint until the job ends.
    void IterateBesideQueue(unsigned turns);

    void* NativeContext() const; // the GMainContext, for the toolkit layer

    // How many turns the context has taken (each a wait for, or a look at,
    // what is ready): what the loop costs in wake-ups.
    uint64_t Turns() const;

    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

private:
    EventLoop();
    ~EventLoop() = delete; // lives as long as the process
    friend struct EventLoopAccess;
    struct State;
    State* mState;
};

} // namespace platform
