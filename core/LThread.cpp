#include "LThread.h"
#include "LRealtime.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <cerrno>
#include <cstring>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

// SCHED_FIFO priority of real-time threads: above every ordinary thread, and
// no higher than the usual sound servers' own device threads so the feeders
// never delay the callback they feed.
static constexpr int kRealtimeFifoPriority = 10;
// The nice value a real-time thread asks for when SCHED_FIFO is refused; the
// limits may grant less.
static constexpr int kRealtimeFallbackNice = -20;
static constexpr int kNiceLowest = 19;

// The nice value and policy of each ordinary priority, highest priority
// first; the priorities below the last row take its values. Background work
// runs in the batch class: it never preempts a thread that wakes up (the
// window's, on a key or a ping), and its nice value keeps it behind the
// program's ordinary threads. Not the idle class: its tiny load weight also
// shrinks the program's share of a processor that another program keeps
// busy (the scheduler gives a process group its share where its load is),
// so on a loaded machine a library's tempo scan all but stopped.
struct LPriorityClass {
    int minimumPriority;
    int nice;
    int policy;
};
static constexpr LPriorityClass kPriorityClassTable[] = {
    { LThread::kPriorityRecorder, -5, SCHED_OTHER },
    { LThread::kPriorityJob, 0, SCHED_OTHER },
    { LThread::kPriorityBackground, 5, SCHED_BATCH },
    { LThread::kPriorityLowest, 10, SCHED_BATCH },
};

static const LPriorityClass& ClassForPriority(int priority)
{
    for (const LPriorityClass& row : kPriorityClassTable)
        if (priority >= row.minimumPriority)
            return row;
    return kPriorityClassTable[std::size(kPriorityClassTable) - 1];
}

int LThread::NiceValueForPriority(int priority)
{
    return ClassForPriority(priority).nice;
}

int LThread::PolicyForPriority(int priority)
{
    return ClassForPriority(priority).policy;
}

static bool SetRealtimePolicy(pid_t threadId)
{
    sched_param parameters {};
    parameters.sched_priority = kRealtimeFifoPriority;
    if (sched_setscheduler(threadId, SCHED_FIFO, &parameters) == 0)
        return true;
    // Unprivileged: RLIMIT_RTPRIO says how high the process may go.
    rlimit limit {};
    if (getrlimit(RLIMIT_RTPRIO, &limit) != 0 || limit.rlim_cur == 0)
        return false;
    parameters.sched_priority = int(std::min<rlim_t>(limit.rlim_cur, kRealtimeFifoPriority));
    return sched_setscheduler(threadId, SCHED_FIFO, &parameters) == 0;
}

static std::atomic<LRealtimeBroker> gRealtimeBroker { nullptr };
// Set once the broker refused: it is not asked again (each ask is a bus
// round trip, and a broker limits how often a process may ask).
static std::atomic<bool> gRealtimeBrokerRefused { false };
// Set once the broker granted a thread: the process cannot take the policy
// itself, so a real-time thread keeps it rather than ask again.
static std::atomic<bool> gRealtimeBrokerGranted { false };
// The helper thread, the only one that asks the broker.
static thread_local bool tRealtimeHelper = false;

void LSetRealtimeBroker(LRealtimeBroker broker)
{
    gRealtimeBroker = broker;
    gRealtimeBrokerRefused = false;
}

static bool PostRealtimeRequest(pid_t threadId);
static bool SetThreadPriority(pid_t threadId, int priority);

enum class RealtimeGain { kGranted, kPending, kRefused };

// The process's own rights first, then the desktop's broker, asked by the
// helper thread only: the threads that ask (feeders, device threads) are
// audio threads, which never wait for the bus.
static RealtimeGain GainRealtimePolicy(pid_t threadId)
{
    if (SetRealtimePolicy(threadId))
        return RealtimeGain::kGranted;
    const LRealtimeBroker broker = gRealtimeBroker.load();
    if (broker == nullptr || gRealtimeBrokerRefused.load())
        return RealtimeGain::kRefused;
    if (sched_getscheduler(threadId) == SCHED_FIFO)
        return RealtimeGain::kGranted; // the broker's grant still holds
    if (!tRealtimeHelper)
        return PostRealtimeRequest(threadId) ? RealtimeGain::kPending : RealtimeGain::kRefused;
    if (broker(threadId, kRealtimeFifoPriority)) {
        gRealtimeBrokerGranted = true;
        return RealtimeGain::kGranted;
    }
    gRealtimeBrokerRefused = true;
    return RealtimeGain::kRefused;
}

// 0: no refusal seen; 1: refused, not yet taken; 2: taken.
static std::atomic<int> gRealtimeRefusal { 0 };
static std::atomic<LRealtimeRefusalReporter> gRealtimeRefusalReporter { nullptr };

// GainRealtimePolicy, noting a refusal for LTakeRealtimeRefusal; false also
// while the helper asks.
static bool AskRealtimePolicy(pid_t threadId)
{
    const RealtimeGain gain = GainRealtimePolicy(threadId);
    if (gain == RealtimeGain::kRefused) {
        int none = 0;
        const LRealtimeRefusalReporter reporter = gRealtimeRefusalReporter.load();
        if (gRealtimeRefusal.compare_exchange_strong(none, 1) && tRealtimeHelper && reporter != nullptr)
            reporter();
    }
    return gain == RealtimeGain::kGranted;
}

void LSetRealtimeRefusalReporter(LRealtimeRefusalReporter reporter)
{
    gRealtimeRefusalReporter = reporter;
}

bool LTakeRealtimeRefusal()
{
    int refused = 1;
    return gRealtimeRefusal.compare_exchange_strong(refused, 2);
}

// Moves the thread to an ordinary policy (the batch class for background
// work); where that is refused, it stays where it is.
static void TakeOrdinaryPolicy(pid_t threadId, int policy)
{
    const int current = sched_getscheduler(threadId);
    if (current == policy || current < 0)
        return;
    // A broker's grant is kept: asking again at each boost would wait for
    // the bus and run into the broker's limit on how often it grants.
    if ((current == SCHED_FIFO || current == SCHED_RR) && gRealtimeBrokerGranted.load())
        return;
    sched_param parameters {};
    sched_setscheduler(threadId, policy, &parameters);
}

// The lowest nice value RLIMIT_NICE lets an unprivileged process take.
static int NiceFloorFromLimit()
{
    rlimit limit {};
    if (getrlimit(RLIMIT_NICE, &limit) != 0)
        return kNiceLowest;
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= 40)
        return -20;
    return std::clamp(20 - int(limit.rlim_cur), -20, kNiceLowest);
}

// Raising a nice value is always allowed; lowering it only as far as the
// process's rights and RLIMIT_NICE go, and a thread that may not go as low as
// asked goes as low as it may.
static bool ApplyNice(pid_t threadId, int wanted)
{
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, id_t(threadId));
    if (errno != 0)
        return false;
    if (setpriority(PRIO_PROCESS, id_t(threadId), wanted) == 0)
        return true;
    if (wanted >= current)
        return false;
    const int allowed = std::max(wanted, NiceFloorFromLimit());
    if (allowed >= current)
        return true; // it runs as high as it may already
    return setpriority(PRIO_PROCESS, id_t(threadId), allowed) == 0;
}

bool LMakeThreadRealtime(pid_t threadId)
{
    if (AskRealtimePolicy(threadId))
        return true;
    return ApplyNice(threadId, kRealtimeFallbackNice);
}

bool LMakeCurrentThreadRealtime()
{
    return LMakeThreadRealtime(gettid());
}

namespace {

// Threads waiting to be made real-time (0: a free slot). More driver threads
// than this at once do not occur; a request finding no slot is dropped.
constexpr int kRealtimeRequestSlots = 8;
std::atomic<pid_t> gRealtimeRequests[kRealtimeRequestSlots] {};

class RealtimeRequestThread : public LThread {
public:
    RealtimeRequestThread() : LThread("vorn-realtime") { }
    LSignalObjectRef Wake() const { return m_wake; }

private:
    void ThreadFunction() override
    {
        tRealtimeHelper = true;
        while (ProcessWaitSignal(m_wake, kWaitForeverMs) == kWaitSignaled) {
            m_wake.Reset();
            for (std::atomic<pid_t>& slot : gRealtimeRequests)
                if (const pid_t threadId = slot.exchange(0); threadId > 0)
                    LMakeThreadRealtime(threadId);
        }
    }

    LSignalObject m_wake;
};

std::atomic<RealtimeRequestThread*> gRealtimeRequestThread { nullptr };

} // namespace

void LStartRealtimeRequests()
{
    static std::mutex once;
    std::lock_guard<std::mutex> lock(once);
    // A forked child has none of its parent's threads: it starts its own.
    static pid_t startedIn = 0;
    if (gRealtimeRequestThread.load() != nullptr && startedIn == getpid())
        return;
    // Lives as long as the process: driver threads may ask until its end,
    // after static objects were destroyed.
    auto* thread = new RealtimeRequestThread;
    if (thread->Start(LThread::kPriorityJob)) {
        startedIn = getpid();
        gRealtimeRequestThread = thread;
    } else {
        delete thread;
    }
}

static bool PostRealtimeRequest(pid_t threadId)
{
    RealtimeRequestThread* helper = gRealtimeRequestThread.load();
    if (helper == nullptr)
        return false;
    for (std::atomic<pid_t>& slot : gRealtimeRequests) {
        pid_t free = 0;
        if (slot.compare_exchange_strong(free, threadId) || free == threadId) {
            helper->Wake().Set();
            return true;
        }
    }
    return false;
}

void LRequestRealtimeForCurrentThread()
{
    PostRealtimeRequest(gettid());
}

LThread::LThread() = default;

LThread::LThread(const char* name)
{
    if (name)
        snprintf(m_name, sizeof m_name, "%s", name);
}

LThread::~LThread()
{
    m_stopSignal.Set();
    if (m_startedSignal.IsSignaled() || m_created)
        m_finishedSignal.WaitSignal(kWaitForeverMs);
    // Joining also covers a thread whose start was cut short by a stop
    // request, and makes sure it no longer touches this object.
    JoinEndedThread();
}

void LThread::JoinEndedThread()
{
    if (!m_hasHandle)
        return;
    pthread_join(m_handle, nullptr);
    m_hasHandle = false;
    m_created = false;
    m_threadId = -1;
}

bool LThread::Start(int priority)
{
    return Begin(priority, true);
}

bool LThread::Launch(int priority)
{
    return Begin(priority, false);
}

bool LThread::Begin(int priority, bool wait)
{
    LRecursiveMutexLocker lock(m_startMutex);
    // A running thread keeps running; a finished one is joined. The
    //    thread is never detached, so this join is always valid and waits
    //    only for the few instructions after its running flag was cleared.
    if (m_hasHandle) {
        if (m_running)
            return true;
        JoinEndedThread();
    }
    // Re-arm the signals.
    m_stopSignal.Reset();
    m_finishedSignal.Reset();
    m_startedSignal.Reset();
    // Mark it running.
    m_running = true;
    m_priority = priority;
    m_takesOwnPriority = !wait;
    // Create the thread.
    if (pthread_create(&m_handle, nullptr, ThreadEntry, this) != 0) {
        m_running = false;
        return false;
    }
    m_hasHandle = true;
    m_created = true;
    // Wait until it runs, then give it its priority (a launched thread
    //    gives itself its priority instead).
    if (wait && ProcessWaitSignal(m_startedSignal, kWaitForeverMs) == kWaitSignaled)
        SetPriority(priority);
    return true;
}

void* LThread::ThreadEntry(void* object)
{
    LThread* thread = static_cast<LThread*>(object);
    // Note who we are, and take the priority when launched (first: the
    //    thread is never seen under its name in another class).
    thread->m_threadId = gettid();
    if (thread->m_takesOwnPriority)
        SetThreadPriority(gettid(), thread->m_priority);
    if (thread->m_name[0])
        pthread_setname_np(pthread_self(), thread->m_name);
    // Tell Start we run.
    thread->m_startedSignal.Set();
    // The work.
    thread->ThreadFunction();
    // No longer running; the handle stays for the next Start or the
    //    destructor to join.
    thread->m_threadId = -1;
    thread->m_running = false;
    // Last touch of the object: the owner may destroy it from now on.
    thread->m_finishedSignal.Set();
    return nullptr;
}

void LThread::StopThreadSoon()
{
    m_stopSignal.Set();
}

void LThread::StopThreadAndWait()
{
    m_stopSignal.Set();
    // A launched thread may not have begun yet; it still sets its end.
    if (m_startedSignal.IsSignaled() || m_created)
        m_finishedSignal.WaitSignal(kWaitForeverMs);
}

static bool SetThreadPriority(pid_t threadId, int priority)
{
    if (priority == LThread::kPriorityRealtime) {
        if (AskRealtimePolicy(threadId))
            return true;
        // Not granted (yet): out of the batch class at least, and as high
        // as it may go.
        if (sched_getscheduler(threadId) == SCHED_BATCH)
            TakeOrdinaryPolicy(threadId, SCHED_OTHER);
        return ApplyNice(threadId, kRealtimeFallbackNice);
    }
    // The nice value first: it stays meaningful should the policy be left.
    const bool niced = ApplyNice(threadId, LThread::NiceValueForPriority(priority));
    TakeOrdinaryPolicy(threadId, LThread::PolicyForPriority(priority));
    return niced;
}

bool LThread::SetPriority(int priority)
{
    const pid_t threadId = m_threadId;
    if (threadId <= 0)
        return false;
    return SetThreadPriority(threadId, priority);
}

bool LSetCurrentThreadPriority(int priority)
{
    return SetThreadPriority(gettid(), priority);
}

bool LThread::IsToStop()
{
    return m_stopSignal.IsSignaled();
}

int LThread::ProcessWait(unsigned ms)
{
    return m_stopSignal.WaitSignal(ms) ? kWaitStopped : kWaitSignaled;
}

int LThread::ProcessWaitSignal(LSignalObjectRef ref, unsigned ms)
{
    if (ref.GetReadDescriptor() < 0 || m_stopSignal.GetReadDescriptor() < 0)
        return kWaitTimedOut;
    pollfd descriptors[2] = {
        { m_stopSignal.GetReadDescriptor(), POLLIN, 0 },
        { ref.GetReadDescriptor(), POLLIN, 0 },
    };
    if (LSignalWaitPoll(descriptors, 2, ms) <= 0)
        return kWaitTimedOut;
    return LSignalWaitIsReadable(descriptors[0]) ? kWaitStopped : kWaitSignaled;
}

int LThread::ProcessWaitSignalObjectGroup(LSignalObjectGroup& group, unsigned ms)
{
    if (m_stopSignal.GetReadDescriptor() < 0)
        return kWaitTimedOut;
    pollfd descriptors[1 + LSignalObjectGroup::kMaxMembers];
    descriptors[0] = { m_stopSignal.GetReadDescriptor(), POLLIN, 0 };
    group.FillPollDescriptors(descriptors + 1);
    if (LSignalWaitPoll(descriptors, unsigned(1 + group.GetCount()), ms) <= 0)
        return kWaitTimedOut;
    return LSignalWaitIsReadable(descriptors[0]) ? kWaitStopped : kWaitSignaled;
}

// Each thread learns once whether it is the process's first thread (asked
// several times a frame, and each answer took two system calls). A forked
// child's one thread asks again: it is the child's first thread whichever
// thread forked.
static thread_local int tIsMainThread = -1;

static void LForgetMainThreadAnswer()
{
    tIsMainThread = -1;
}

bool LIsMainThread()
{
    if (tIsMainThread < 0) {
        static const bool registered = pthread_atfork(nullptr, nullptr, LForgetMainThreadAnswer) == 0;
        (void)registered;
        tIsMainThread = gettid() == getpid() ? 1 : 0;
    }
    return tIsMainThread == 1;
}
