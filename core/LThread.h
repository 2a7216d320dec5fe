// A POSIX thread that is itself a job interface: a job run on it learns of a
// stop request through IsToStop and the waits, where a stop wins over the
// awaited signal. Subclasses supply ThreadFunction.
//
// Lifecycle: not started -> running (Start) -> finished (ThreadFunction
// returned) -> running again on the next Start. A stop request stays pending
// until the next Start. The started signal is set from the thread's first
// instruction and the finished signal from its end, both until the next Start.
#pragma once

#include "LProcessInterface.h"
#include "LRecursiveMutex.h"
#include "LSignalObject.h"

#include <atomic>
#include <pthread.h>
#include <sys/types.h>

class LThread : public LProcessInterface {
public:
    // Priority values the program passes. kPriorityRealtime asks for the
    // real-time policy; the others are ordinary priorities, larger is more
    // urgent.
    static constexpr int kPriorityRealtime = 91; // audio feeders while audio plays
    static constexpr int kPriorityRecorder = 40;
    static constexpr int kPriorityJob = 20;
    static constexpr int kPriorityBackground = 8;
    static constexpr int kPriorityLowest = 4;

    LThread();
    explicit LThread(const char* name); // shown as the thread's name by debuggers
    // Asks the thread to stop and waits for it to end. By then the
    // subclass is gone, so a subclass stops its thread in its own destructor
    // first (StopThreadAndWait); only a thread already inside ThreadFunction
    // that touches no member and calls no virtual function of its object
    // may be left to this one.
    virtual ~LThread();
    LThread(const LThread&) = delete;
    LThread& operator=(const LThread&) = delete;

    // Starts the thread unless it runs already and waits until it has begun,
    // then applies the priority. False when no thread could be created.
    bool Start(int priority);
    // The same, except that it returns once the thread was created: the new
    // thread gives itself its priority before its work, so a caller on the
    // main loop never waits for a busy machine to schedule it.
    bool Launch(int priority);

    // Sets the stop request and returns at once.
    void StopThreadSoon();
    // Sets the stop request and, when the thread ran since the last Start,
    // waits until it has ended.
    void StopThreadAndWait();

    // Applies a priority to the running thread from any thread. The real-time
    // value selects SCHED_FIFO where the limits allow it and otherwise the
    // highest priority the process may take; the others map to nice values in
    // the same order. False when the thread does not run or nothing could be
    // applied.
    bool SetPriority(int priority);
    // The nice value and the scheduling policy that an ordinary priority
    // maps to: background work (below kPriorityJob) in the batch class,
    // which never preempts a thread that wakes up.
    static int NiceValueForPriority(int priority);
    static int PolicyForPriority(int priority);

    bool IsRunning() const { return m_running.load(); }
    int GetPriority() const { return m_priority; }
    pid_t GetThreadId() const { return m_threadId.load(); } // -1 when not running
    LSignalObjectRef GetStopSignal() const { return m_stopSignal; }
    LSignalObjectRef GetStartedSignal() const { return m_startedSignal; }
    LSignalObjectRef GetFinishedSignal() const { return m_finishedSignal; }

    bool IsToStop() override;
    int ProcessWait(unsigned ms) override;
    int ProcessWaitSignal(LSignalObjectRef ref, unsigned ms) override;
    int ProcessWaitSignalObjectGroup(LSignalObjectGroup& group, unsigned ms) override;

protected:
    virtual void ThreadFunction() = 0;

private:
    static void* ThreadEntry(void* thread);
    bool Begin(int priority, bool wait);
    void JoinEndedThread();

    static constexpr int kNameBytes = 16; // the platform's limit, NUL included

    pthread_t m_handle {};
    bool m_hasHandle = false; // a created thread not yet joined (guarded by m_startMutex)
    std::atomic<pid_t> m_threadId { -1 };
    std::atomic<int> m_priority { 0 };
    std::atomic<bool> m_running { false };
    bool m_takesOwnPriority = false; // set before the thread is created
    std::atomic<bool> m_created { false }; // created and not yet joined
    LSignalObject m_stopSignal;
    LSignalObject m_finishedSignal;
    LSignalObject m_startedSignal;
    LRecursiveMutex m_startMutex;
    char m_name[kNameBytes] {};
};

// Gives the calling thread a priority on the rules of LThread::SetPriority;
// for workers the program starts other than through LThread.
bool LSetCurrentThreadPriority(int priority);

// True on the process's main thread.
bool LIsMainThread();

// Gives the calling thread the real-time priority on the rules of SetPriority. Where the
// limits grant none, the desktop's broker is asked by the helper thread (LRealtime.h),
// never on the calling thread, which meanwhile gets the highest nice value it may take.
bool LMakeCurrentThreadRealtime();

// True once, the first time a thread asked for the real-time policy was refused it
// (the limits grant none), so that the user can be told once that playback may break
// up while other programs keep the processor busy.
bool LTakeRealtimeRefusal();
