/*
 * Queues tracks for tempo detection and shares them out to a fixed set of worker threads. Jobs sit
 * in a doubly linked list with an index by path and a count of urgent jobs, which Link, Unlink and
 * SetJobPriority keep in step. AllocateThreads is the scheduler: it collects ended workers, serves
 * urgent jobs, by stopping background scans if need be, and then fills idle workers. A job stays
 * in the queue while it is scanned, and its worker points at it, so the worker must have ended and
 * been released before the job is deleted. The manager's lists are changed without a lock, so
 * calls must not overlap.
 */
#include "VBPMManager.h"

#include "LFile.h"
#include "VBPMDatabase.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unistd.h>

namespace {

bool SamePath(const char* a, const char* b)
{
    return std::strncmp(a, b, kMaxPathBytes) == 0;
}

double Progress(const VBPMQueueItem& job)
{
    // A job without a record counts as not begun.
    return job.record ? job.record->progress.load() : 0.0;
}

} // namespace

// Leaves one processor free where there are more than two: 4 processors give 3 workers, unless
// kMaxWorkers is lower. 1, 2 and the -1 of a failed sysconf give one worker.
int VBPMManager::WorkerCountFor(int processors)
{
    constexpr int kSmallMachine = 2;
    if (processors <= kSmallMachine)
        return 1;
    return std::min(processors - 1, kMaxWorkers);
}

VBPMManager::VBPMManager() : VBPMManager(static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN))) {}

// Both arrays and n must come from the same count, as the loops index the arrays up to n. The
// empty parentheses after busy's size start all workers as idle.
VBPMManager::VBPMManager(int processors)
    : workers(new VBPMProcessor[static_cast<size_t>(WorkerCountFor(processors))]),
      busy(new unsigned char[static_cast<size_t>(WorkerCountFor(processors))]()),
      n(static_cast<unsigned>(WorkerCountFor(processors)))
{
}

VBPMManager::~VBPMManager()
{
    // The threads end first, because they work on the jobs' records that are deleted below.
    StopThreads();
    FreeActiveList();
    while (queue) {
        VBPMQueueItem* next = queue->next;
        delete queue;
        queue = next;
    }
    for (unsigned i = 0; i < n; ++i)
        ReleaseWorker(static_cast<int>(i));
}

// Paths are compared as the jobs keep them: cut to their buffer.
static std::string JobKey(const char* path)
{
    return std::string(path, strnlen(path, kMaxPathBytes - 1));
}

VBPMQueueItem* VBPMManager::FindJob(const char* path) const
{
    const auto found = byPath.find(JobKey(path));
    return found != byPath.end() ? found->second : nullptr;
}

bool VBPMManager::IsHeld(const VBPMQueueItem* job) const
{
    // Both tests are needed: busy tells that the worker is taken, job tells by which job.
    for (unsigned i = 0; i < n; ++i)
        if (busy[i] && workers[i].job == job)
            return true;
    return false;
}

static bool IsUrgent(int priority)
{
    return priority >= kBPMPriorityDeck;
}

// Gives the job to an idle worker. If the thread cannot be launched, the worker is idle again and
// the job keeps waiting in the queue, so callers look at busy or IsHeld afterwards.
void VBPMManager::StartWorker(int index, VBPMQueueItem* job)
{
    VBPMProcessor& worker = workers[index];
    worker.job = job;
    // A job that was stopped earlier still has its record, so one is made at the first start
    // alone.
    if (!job->record) {
        job->record = std::make_unique<LProcessBPMDetectionData>();
        job->record->SetFile(job->path.c_str());
    }
    // Cleared before the launch: done afterwards, it could wipe out the mark of a scan that had
    // already finished.
    job->finished.store(false);
    // Launched: the main loop never waits for a busy machine to schedule it.
    const bool started = worker.Launch(IsUrgent(job->priority) ? kUrgentWorkerThreadPriority : kWorkerThreadPriority);
    if (!started)
        worker.job = nullptr;
    busy[index] = started ? 1 : 0;
}

// Returns true when the thread has ended. After a timed-out wait it returns false, but the request
// to stop stands and AllocateThreads collects the worker later. Releasing the worker is left to
// the caller.
bool VBPMManager::StopWorker(int index, unsigned waitMs)
{
    VBPMProcessor& worker = workers[index];
    if (waitMs == kWaitForeverMs) {
        worker.StopThreadAndWait();
        return true;
    }
    worker.StopThreadSoon();
    worker.GetFinishedSignal().WaitSignal(waitMs);
    return !worker.IsRunning();
}

void VBPMManager::ReleaseWorker(int index)
{
    busy[index] = 0;
    workers[index].job = nullptr;
}


void VBPMManager::Link(VBPMQueueItem* job)
{
    // Urgent jobs go before the first job of a strictly lower priority, so
    // equal priorities keep their arrival order; background jobs go last.
    VBPMQueueItem* before = nullptr;
    if (IsUrgent(job->priority)) {
        // Every job before the one linked last at this priority ranks at
        // least as high, so the walk may start there.
        const auto hint = lastLinked.find(job->priority);
        before = hint != lastLinked.end() && hint->second->priority == job->priority ? hint->second : queue;
        while (before && before->priority >= job->priority)
            before = before->next;
        lastLinked[job->priority] = job;
    }
    // A null before means the end of the list. With urgent A, lower-ranked urgent B and background
    // C in the queue, a job ranked like A goes between A and B. The two conditional assignments
    // below also move queue or last when the job lands at an end.
    job->next = before;
    job->previous = before ? before->previous : last;
    (job->previous ? job->previous->next : queue) = job;
    (before ? before->previous : last) = job;
    byPath[JobKey(job->path.c_str())] = job;
    if (IsUrgent(job->priority))
        ++urgent;
}

void VBPMManager::Unlink(VBPMQueueItem* job)
{
    const auto found = byPath.find(JobKey(job->path.c_str()));
    // A job that is not in the index is left alone, so unlinking it again does not lower the
    // urgent count twice.
    if (found == byPath.end() || found->second != job)
        return;
    byPath.erase(found);
    if (IsUrgent(job->priority))
        --urgent;
    if (const auto hint = lastLinked.find(job->priority); hint != lastLinked.end() && hint->second == job)
        lastLinked.erase(hint);
    (job->previous ? job->previous->next : queue) = job->next;
    (job->next ? job->next->previous : last) = job->previous;
    // Unlink clears the links, so a loop over the queue must read next before calling it. Deleting
    // the job is left to the caller.
    job->next = nullptr;
    job->previous = nullptr;
}

void VBPMManager::SetJobPriority(VBPMQueueItem* job, int priority)
{
    // The job keeps its place in the chain.
    urgent -= IsUrgent(job->priority) ? 1 : 0;
    // The old class is taken off and the new one added, so a change within the same class leaves
    // the count as it was. A priority set without this method would make Unlink count wrongly.
    urgent += IsUrgent(priority) ? 1 : 0;
    if (priority < job->priority)
        lastLinked.clear();
    job->priority = priority;
}

// Returns 1 when the database had the tempo and record is filled at once. 0 means that the result
// comes later through a job, or that the file does not exist and nothing was queued. With force
// the database is not asked.
int VBPMManager::AddToBPMQueue(const char* path, LProcessBPMDetectionData& record, LQueuedNotifyDataHandler* handler,
                               int priority, bool useUserValues, bool force)
{
    record.SetFile(path);
    if (!force && RetrieveBPMDataFromLibrary(record, path, useUserValues))
        return 1;
    if (!LFile::Exists(path))
        return 0;
    // One path has one job. A second request changes its priority and keeps the handler it was
    // first queued with.
    if (VBPMQueueItem* queued = FindJob(path)) {
        SetJobPriority(queued, priority);
        // Asked for one by one: this caller wants its result either way.
        queued->checkFirst = false;
        AllocateThreads();
        return 0;
    }
    auto* job = new VBPMQueueItem;
    job->priority = priority;
    job->handler = handler;
    job->path = JobKey(path);
    Link(job);
    AllocateThreads();
    return 0;
}

// Makes neither the database lookup nor the file test of AddToBPMQueue, and sets checkFirst
// instead. It does not run the scheduler either, so a new job waits until the next
// AllocateThreads.
void VBPMManager::QueueTrack(const char* path, LQueuedNotifyDataHandler* handler, int priority)
{
    if (VBPMQueueItem* queued = FindJob(path)) {
        SetJobPriority(queued, priority);
        return;
    }
    auto* job = new VBPMQueueItem;
    job->priority = priority;
    job->handler = handler;
    job->checkFirst = true;
    job->path = JobKey(path);
    Link(job);
}

void VBPMManager::SetPriority(const char* path, int priority)
{
    VBPMQueueItem* job = FindJob(path);
    if (!job || job->priority == priority)
        return;
    SetJobPriority(job, priority);
    AllocateThreads();
}

int VBPMManager::GetPriority(const char* path) const
{
    const VBPMQueueItem* job = FindJob(path);
    // An unknown path gets the same answer as a queued background job; IsTrackWaiting tells them
    // apart.
    return job ? job->priority : kBPMPriorityBackground;
}

bool VBPMManager::IsTrackWaiting(const char* path) const
{
    // Also true during the scan, since the job leaves the queue when its ended worker is
    // collected.
    return FindJob(path) != nullptr;
}

void VBPMManager::FreeActiveList()
{
    while (active) {
        VBPMActiveTrack* next = active->next;
        delete active;
        active = next;
    }
}

// Builds the list anew at each call and frees the previous one, so entries are valid until the
// next call, including one made through IsTrackActive.
VBPMActiveTrack** VBPMManager::GetActiveList()
{
    FreeActiveList();
    if (!queue)
        return &active;
    for (unsigned i = 0; i < n; ++i) {
        const VBPMQueueItem* job = workers[i].job;
        // A worker can still be marked busy after its thread has ended or its job has finished;
        // such a track is no longer shown as active.
        if (!busy[i] || !job || !workers[i].IsRunning() || job->finished.load())
            continue;
        auto* entry = new VBPMActiveTrack;
        std::string_view(job->path).copy(entry->path, sizeof entry->path - 1); // the entry starts zeroed
        entry->progress = job->record ? job->record->progress.load() : 0.0;
        entry->next = active;
        active = entry;
    }
    return &active;
}

bool VBPMManager::IsTrackActive(const char* path)
{
    for (const VBPMActiveTrack* entry = *GetActiveList(); entry; entry = entry->next)
        if (SamePath(entry->path, path))
            return true;
    return false;
}

bool VBPMManager::IsProcessingActive() const
{
    // A worker that has ended counts as busy until AllocateThreads collects it.
    return std::any_of(busy.get(), busy.get() + n, [](unsigned char b) { return b != 0; });
}

bool VBPMManager::IsProcessingThreadAvailable() const
{
    return std::any_of(busy.get(), busy.get() + n, [](unsigned char b) { return b == 0; });
}

void VBPMManager::AllocateThreads()
{
    if (!queue)
        return;
    const auto idleWorker = [this]() -> int {
        for (unsigned i = 0; i < n; ++i)
            if (!busy[i])
                return static_cast<int>(i);
        return -1;
    };

    // Reap: a worker whose thread ended gives back its job. A finished job is
    // freed; a stopped one goes back to waiting with all its data.
    unsigned running = 0;
    int background = 0;
    std::unique_ptr<bool[]> preemptible(new bool[n]());
    for (unsigned i = 0; i < n; ++i) {
        if (!busy[i])
            continue;
        VBPMQueueItem* job = workers[i].job;
        if (workers[i].IsRunning()) {
            // From here on running equals the number of busy workers. The steps below keep that
            // true, so running < n means idleWorker finds one.
            ++running;
            // A worker already asked to stop is on its way out: not taken twice.
            if (job->priority < kBPMPriorityDeck && !workers[i].IsToStop()) {
                preemptible[i] = true;
                ++background;
            }
            continue;
        }
        // The worker lets go of the job before it may be deleted. An unfinished job keeps its
        // place in the queue and can be started again in this same run.
        ReleaseWorker(static_cast<int>(i));
        if (job->finished.load()) {
            Unlink(job);
            delete job;
        }
    }

    // Urgent jobs take an idle worker, or one from the least progressed
    // background scan. The walk ends once every urgent job was met, or when
    // no worker is left to give.
    std::size_t urgentSeen = 0;
    // Since SetJobPriority does not move jobs, an urgent one may stand behind background ones.
    // Counting those met ends the walk without relying on the order.
    for (VBPMQueueItem* job = queue; job && urgentSeen < urgent; job = job->next) {
        if (!IsUrgent(job->priority))
            continue;
        ++urgentSeen;
        if (running >= n && background == 0)
            break;
        if (IsHeld(job))
            continue;
        if (running < n) {
            StartWorker(idleWorker(), job);
            // A failed launch left the worker idle, so it must not be counted.
            if (IsHeld(job))
                ++running;
            continue;
        }
        if (background == 0)
            continue;
        // Stopping the scan with the least progress loses the least work: of 0.7, 0.2 and 0.5 the
        // second worker is taken, and on a tie the first one found. background above 0 guarantees
        // that there is a victim.
        int victim = -1;
        for (unsigned i = 0; i < n; ++i)
            if (preemptible[i] && (victim < 0 || Progress(*workers[i].job) < Progress(*workers[victim].job)))
                victim = static_cast<int>(i);
        // Struck off before the stop, so that no later urgent job in this run picks the same
        // worker, whether or not it ends in time.
        preemptible[victim] = false;
        --background;
        if (!StopWorker(victim, kPreemptWaitMs))
            continue; // taken over at the next scheduler run, once it has ended
        ReleaseWorker(victim);
        StartWorker(victim, job);
        // The old scan has ended but the new one did not start, so one worker fewer is running and
        // the loop below may use it.
        if (!busy[victim])
            --running;
    }

    // Fill the idle workers in queue order: at most the held jobs are passed.
    for (VBPMQueueItem* job = queue; job && running < n; job = job->next) {
        if (IsHeld(job))
            continue;
        const int worker = idleWorker();
        if (worker < 0)
            break;
        // After a failed launch the same idle worker is tried with the next job in the queue.
        StartWorker(worker, job);
        if (busy[worker])
            ++running;
    }
}

void VBPMManager::DeleteFromBPMQueue(const char* path)
{
    VBPMQueueItem* job = FindJob(path);
    if (!job)
        return;
    for (unsigned i = 0; i < n; ++i)
        if (workers[i].job == job) {
            // Waits without limit, because the job is deleted below and its thread must not be
            // using it then. The caller is held up for that long.
            StopWorker(static_cast<int>(i), kWaitForeverMs);
            ReleaseWorker(static_cast<int>(i));
        }
    Unlink(job);
    delete job;
}

void VBPMManager::ValidateQueue()
{
    VBPMQueueItem* gone = nullptr;
    for (VBPMQueueItem* job = queue; job;) {
        // Read now, because Unlink clears next and the job is then chained into gone.
        VBPMQueueItem* next = job->next;
        if (!LFile::Exists(job->path.c_str())) {
            for (unsigned i = 0; i < n; ++i)
                if (workers[i].job == job) {
                    StopWorker(static_cast<int>(i), kWaitForeverMs);
                    ReleaseWorker(static_cast<int>(i));
                }
            Unlink(job);
            // The unlinked job's next is reused to chain the jobs to delete, which are freed after
            // the walk.
            job->next = gone;
            gone = job;
        }
        job = next;
    }
    while (gone) {
        VBPMQueueItem* next = gone->next;
        delete gone;
        gone = next;
    }
}

// Stops all workers, including those scanning jobs of other priorities, and removes the jobs whose
// priority is exactly the one given.
void VBPMManager::Clear(int priority)
{
    StopThreads();
    for (VBPMQueueItem* job = queue; job;) {
        VBPMQueueItem* next = job->next;
        if (job->priority == priority) {
            // StopThreads has already waited for the threads, so releasing the worker is enough
            // before the job is deleted.
            for (unsigned i = 0; i < n; ++i)
                if (workers[i].job == job)
                    ReleaseWorker(static_cast<int>(i));
            Unlink(job);
            delete job;
        }
        job = next;
    }
    // The stopped workers scan their jobs again from the start; a job that had
    // finished before the stop is freed by the scheduler instead.
    for (unsigned i = 0; i < n; ++i)
        if (busy[i] && workers[i].job && !workers[i].job->finished.load())
            StartWorker(static_cast<int>(i), workers[i].job);
    // Frees the jobs that had finished and gives the workers released above to those still
    // waiting.
    AllocateThreads();
}

void VBPMManager::StopThreads()
{
    // All threads are asked to stop before the first wait, so they wind down side by side and the
    // wait is about that of the slowest, not the sum. Busy marks and jobs stay, which lets Clear
    // start the scans again.
    for (unsigned i = 0; i < n; ++i)
        if (workers[i].IsRunning())
            workers[i].StopThreadSoon();
    for (unsigned i = 0; i < n; ++i)
        workers[i].StopThreadAndWait();
}
