#pragma once
// The BPM queue: tracks whose tempo is still to be found, in order of
// priority, run by one to four workers; results go to the BPM database and
// to each job's handler as notification 1001 (a VBPMResult). Every member is
// called on the main thread.

#include "VBPMProcessor.h"
#include "VBPMQueueItem.h"
#include "VBPMResult.h"

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>

class LQueuedNotifyDataHandler;

class VBPMManager {
public:
    static constexpr int kMaxWorkers = 4;
    // A library's scan runs lowest; a track asked for by a deck ahead of
    // it, but still behind the window and the audio (both in the batch
    // class, which never preempts a thread that wakes up).
    static constexpr int kWorkerThreadPriority = LThread::kPriorityLowest;
    static constexpr int kUrgentWorkerThreadPriority = LThread::kPriorityBackground;
    // How long pre-emption waits on the main thread for a background scan to
    // give up its worker; a scan that takes longer is taken over at the next
    // scheduler run instead.
    static constexpr unsigned kPreemptWaitMs = 250;

    // Workers for the machine's processor count.
    VBPMManager();
    // Workers for the given processor count (0 or less: unknown).
    explicit VBPMManager(int processors);
    ~VBPMManager();
    VBPMManager(const VBPMManager&) = delete;
    VBPMManager& operator=(const VBPMManager&) = delete;

    // 1 for 2 processors or fewer (or an unknown count), else one less than
    // the count, at most four.
    static int WorkerCountFor(int processors);
    unsigned GetWorkerCount() const { return n; }

    // 1 when record was filled from the database at once; 0 when the track
    // was queued or re-prioritised, or its file does not exist.
    int AddToBPMQueue(const char* path, LProcessBPMDetectionData& record, LQueuedNotifyDataHandler* handler,
                      int priority, bool useUserValues, bool force);
    // Queues a track of a bulk (a library's tracks) without touching its
    // file or the database here: the worker takes a stored result when there
    // is one, and posts kBPMResultSkipped for a file that is gone or must be
    // converted first. A queued path only takes the priority. Constant time;
    // the workers are filled at the next AllocateThreads.
    void QueueTrack(const char* path, LQueuedNotifyDataHandler* handler, int priority);
    void SetPriority(const char* path, int priority);
    int GetPriority(const char* path) const;
    bool IsTrackWaiting(const char* path) const;
    bool IsTrackActive(const char* path);
    VBPMActiveTrack** GetActiveList();
    bool IsProcessingActive() const;
    bool IsProcessingThreadAvailable() const;
    // The scheduler: frees finished jobs, gives urgent jobs a worker (taking
    // one from a background scan when all are busy) and fills idle workers.
    void AllocateThreads();
    void DeleteFromBPMQueue(const char* path);
    void Clear(int priority);
    void ValidateQueue();
    void StopThreads();

    // The first queued job, in execution order.
    const VBPMQueueItem* GetQueue() const { return queue; }
    std::size_t GetQueuedCount() const { return byPath.size(); }

    // The database as the main window uses it.
    bool EditBPM(const char* path, double bpm, int offset) const;
    bool IsBPMUserEdited(const char* path) const;
    void SetUserBPMFlag(const char* path, bool edited) const;
    bool GetCalculatedBPM(const char* path, double& bpm, int& offset) const;
    bool DoesDataRecordExist(const char* path) const;

private:
    VBPMQueueItem* FindJob(const char* path) const;
    bool IsHeld(const VBPMQueueItem* job) const; // a busy worker holds the job
    void StartWorker(int index, VBPMQueueItem* job);
    // Stops the worker and waits for its end; false when it did not end in time.
    bool StopWorker(int index, unsigned waitMs);
    void ReleaseWorker(int index);
    // Inserts a new job by its priority (see AddToBPMQueue) and indexes it.
    void Link(VBPMQueueItem* job);
    void Unlink(VBPMQueueItem* job);
    void SetJobPriority(VBPMQueueItem* job, int priority);
    void FreeActiveList();

    std::unique_ptr<VBPMProcessor[]> workers;
    std::unique_ptr<unsigned char[]> busy;
    // The queue: a chain in execution order with its last job, each job
    // found by its path, and how many are urgent (the scheduler stops looking
    // for urgent jobs once it met them all, so a long background queue is
    // never walked).
    VBPMQueueItem* queue = nullptr;
    VBPMQueueItem* last = nullptr;
    std::unordered_map<std::string, VBPMQueueItem*> byPath;
    std::size_t urgent = 0;
    // The urgent job linked last at each priority: the next one of that
    // priority goes after it, so marking 50,000 tracks at once does not walk
    // the urgent jobs for each. Forgotten when a priority is lowered (the
    // jobs before it may then rank below) or the job leaves the queue.
    std::unordered_map<int, VBPMQueueItem*> lastLinked;
    VBPMActiveTrack* active = nullptr;
    unsigned n = 0;
};
