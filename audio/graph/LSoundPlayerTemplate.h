#pragma once

#include "LCrossFadeSource.h"
#include "LDBMultiChannel.h"
#include "LRecursiveMutex.h"
#include "LSignalObject.h"
#include "LSoundPlayerDoneHandlerThread.h"
#include "LSoundPlayerNotify.h"
#include "LSoundSource.h"
#include "LThread.h"
#include "LThreadQueuedNotify.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>

// Wraps a source whose peak ceiling exceeds 16-bit full scale in a peak
// limiter with that ceiling. The effects layer installs it at start-up; without
// it the output conversion holds samples within range instead.
using LSoundPlayerLimiterOpen = LSoundSource (*)(LSoundSource& source, int ceiling);
inline std::atomic<LSoundPlayerLimiterOpen> gSoundPlayerLimiterOpen {nullptr};
inline void LSoundPlayerSetLimiter(LSoundPlayerLimiterOpen open) { gSoundPlayerLimiterOpen.store(open); }

// Why the last Start left the player stopped, so that the caller can name
// the real cause instead of guessing.
enum class LSoundPlayerStartResult {
    kStarted,
    kSourceError,    // the chain was in error (see its status)
    kDeviceRefused,  // no device, or it refuses every format the chain can take
    kNothingToPlay,  // the chain gave no audio (ended at once, or none arrived in time)
    kDeviceSilent,   // the device did not start
};

// A self-running player: a feeder thread keeps the player's ring topped up, a
// done-handler thread wakes it per level interval, and play, stop, time and
// levels reach the owner's LSoundPlayerNotify on the main thread.
template <class Player>
class LSoundPlayerTemplate : public LThread, public LThreadQueuedNotify, public LSoundPlayerNotify {
public:
    static constexpr int kFeederBlockFrames = 8192; // most frames asked of the source at once
    static constexpr int kFeederSleepMs = 5;
    static constexpr unsigned kSpaceWaitMs = 1000;
    static constexpr int kStreamingPollMs = 10;

    explicit LSoundPlayerTemplate(const char* name = "LSoundPlayer<T>")
        : LThread(name), player(writeBlockSignal, feederEndedSignal), source(kSoundStatusErrorSource)
    {
    }

    ~LSoundPlayerTemplate() override
    {
        ReleaseOwnerLock();
        StopThreadAndWait();
        ThreadQueuedNotifyDestroy();
        source.Close();
    }

    LSoundPlayerNotify* notify = this;
    long notifyValue = 0;

    Player& GetPlayer() { return player; }
    const Player& GetPlayer() const { return player; }
    LCrossFadeSource& GetCrossFade() { return crossFade; }
    LSoundSource& GetSource() { return source; }
    bool IsFeederBoosted() const { return feederBoosted.load(); }
    // The feeder's CPU time for the blocks it wrote, and the largest share of
    // real time one block needed (CPU time / the audio it made), since the
    // last reset: above 1 the host cannot keep up with this chain.
    int64_t GetFeederCpuNs() const { return feederCpuNs.load(); }
    // The frames those blocks made (audio a resync dropped counts too).
    int64_t GetFeederMadeFrames() const { return feederMadeFrames.load(); }
    double GetFeederWorstBlockShare() const { return feederWorstBlockShare.load(); }
    // The longest the feeder waited for the lock, and the longest the owner
    // held it, since the last reset.
    int64_t GetFeederWorstLockWaitNs() const { return feederWorstLockWaitNs.load(); }
    int64_t GetOwnerWorstHoldNs() const { return ownerWorstHoldNs.load(); }
    // The longest hold since the last call (0 for none).
    int64_t TakeOwnerLongestHoldNs() { return ownerRecentHoldNs.exchange(0); }
    void ResetFeederStatistics()
    {
        feederCpuNs = 0;
        feederMadeFrames = 0;
        feederWorstBlockShare = 0;
        feederWorstLockWaitNs = 0;
        ownerWorstHoldNs = 0;
    }

    // Owner lock: stops the feeder at its next block (resync, chain changes).
    void LockOwner()
    {
        mutex.Lock();
        heldByOwner = true;
        ownerLockedAt = MonotonicNs();
    }
    void UnlockOwner()
    {
        const int64_t held = MonotonicNs() - ownerLockedAt;
        if (held > ownerWorstHoldNs.load(std::memory_order_relaxed))
            ownerWorstHoldNs.store(held, std::memory_order_relaxed);
        if (held > ownerRecentHoldNs.load(std::memory_order_relaxed))
            ownerRecentHoldNs.store(held, std::memory_order_relaxed);
        heldByOwner = false;
        mutex.Unlock();
    }

    // The lock as another worker of the owner's takes it (not the owner's
    // thread: IsHeldByOwner stays false), for work the feeder hands on.
    void LockWorker() { mutex.Lock(); }
    void UnlockWorker() { mutex.Unlock(); }

    // Drops the queued audio beyond what the device may already hold, so that
    // a change to the chain is heard at once; the new audio fades in from the
    // dropped audio. Takes the owner lock (recursive) for the whole of it.
    // With refill, up to writeFrames of new audio (one feeder block unless
    // told) are written at once (after the fade was asked for, so that they
    // already fade in); the rest, or with writeFrames 0 all of it, is left to
    // the feeder (which the caller wakes, see WakeFeeder).
    void Resync(bool refill = false, int writeFrames = Player::kRefillFrames)
    {
        mutex.Lock();
        player.ResyncStart();
        const int lag = player.GetLagToWriteCursor();
        LSoundSource* played = player.GetSoundSource();
        played->Seek(played->GetPositionSample() - lag);
        if (refill)
            crossFade.RequestFade();
        player.ResyncBuffer(refill, writeFrames);
        if (!refill)
            crossFade.RequestFade();
        player.ResyncFinish();
        mutex.Unlock();
    }

    // Work the owner hands to the feeder, run on the feeder thread under the
    // lock before its next block once asked for: a resync for new gains, say,
    // done where the lock is held anyway, so that the asking thread neither
    // waits for a block being rendered nor renders the new audio itself. Set
    // before the first Start.
    using FeederTask = void (*)(void* context);
    void SetFeederTask(FeederTask task, void* context)
    {
        feederTask = task;
        feederTaskContext = context;
    }
    // Any thread: the task runs (once for any number of requests made before
    // it starts) within a feeder pause at most.
    void RequestFeederTask()
    {
        feederTaskAsked.fetch_add(1, std::memory_order_acq_rel);
        spaceSignal.Set();
    }
    // Under the lock: the owner did the work itself, a request not yet run is dropped.
    void CancelFeederTask() { feederTaskDone.store(feederTaskAsked.load(std::memory_order_acquire), std::memory_order_release); }
    // A request not run to its end yet.
    bool IsFeederTaskPending() const
    {
        return feederTaskDone.load(std::memory_order_acquire) != feederTaskAsked.load(std::memory_order_acquire);
    }
    // Any thread, after a resync that left the refill to the feeder: it
    // writes at once, at real-time priority (as whenever the queue runs low)
    // rather than after its pause or its wait for ring space.
    void WakeFeeder()
    {
        if (!feederBoosted.exchange(true))
            SetPriority(kPriorityRealtime);
        spaceSignal.Set();
    }

    bool IsRunning() const { return player.GetState() != 0; }
    bool IsHeldByOwner() const { return heldByOwner; }

    // Called on the feeder thread, under the lock, after each block it wrote
    // to the ring: lets the owner publish what goes with the ring's write
    // index. Set before the first Start.
    using BlockWrittenHook = void (*)(void* context);
    void SetBlockWrittenHook(BlockWrittenHook hook, void* context)
    {
        blockWritten = hook;
        blockWrittenContext = context;
    }

    // Stops the feeder (dropping the owner lock first, since the feeder may
    // wait for it), the device and the chain; a running player reports the stop.
    void Stop()
    {
        const bool wasPlaying = player.GetState() != 0;
        ReleaseOwnerLock();
        StopThreadAndWait();
        player.Stop();
        source.Close();
        crossFade.ClearHistory();
        crossFade.fadeRequest.store(false);
        ClearEndState();
        if (wasPlaying)
            notify->spntfStop(notifyValue);
    }

    LSoundPlayerStartResult GetStartResult() const { return startResult; }

    bool Start(LSoundSource& newSource, unsigned short startMode)
    {
        // A new chain starts clean: no history and no fade left over.
        Stop();
        if (newSource.Error()) {
            startResult = LSoundPlayerStartResult::kSourceError;
            return false;
        }

        LSoundSource chain = newSource;
        const LSoundPlayerLimiterOpen limiter = gSoundPlayerLimiterOpen.load();
        if (chain.GetPeakCeiling() > kPeakCeiling16Bit && limiter)
            chain = limiter(chain, kPeakCeiling16Bit);
        // Every chain is played through the cross-fade, so that a resync can
        // fade from the audio it dropped into the new audio.
        source = crossFade.OpenSource(chain);
        if (!player.Init(source, startMode, this)) {
            source.Close();
            startResult = LSoundPlayerStartResult::kDeviceRefused;
            return false;
        }
        feederEndedSignal.Reset();
        // A request left from the last run is not this chain's.
        feederTaskDone.store(feederTaskAsked.load());
        LThread::Start(kPriorityJob);
        player.Start();
        if (player.GetState() == 0) {
            // No block reached the ring (or the feeder ended at once): the
            // chain gave nothing to play. Otherwise the device did not start.
            startResult = writeBlockSignal.IsSignaled() ? LSoundPlayerStartResult::kDeviceSilent
                                                        : LSoundPlayerStartResult::kNothingToPlay;
            StopThreadAndWait();
            player.Stop();
            source.Close();
            crossFade.ClearHistory();
            ClearEndState();
            return false;
        }
        startResult = LSoundPlayerStartResult::kStarted;
        notify->spntfPlay(notifyValue);
        return true;
    }

    void EvNotify() override
    {
        reportQueued = false;
        if (ended.load()) {
            notify->spntfTime(LSoundTime(FramesToMs(source.GetEndSample())), notifyValue);
            if (ended.load()) {
                const bool wasPlaying = player.GetState() != 0;
                ReleaseOwnerLock();
                StopThreadAndWait();
                player.Stop();
                source.Close();
                crossFade.ClearHistory();
                ClearEndState();
                if (wasPlaying)
                    notify->spntfStop(notifyValue);
            }
            return;
        }
        if (progressPending.load()) {
            notify->spntfTime(LSoundTime(FramesToMs(player.GetAudiblePosition())), notifyValue);
            if (progressPending.load()) {
                LDBMultiChannel<LdB<signed char>> levels;
                player.GetLevels(levels);
                notify->spntfLevel(levels, notifyValue);
            }
            progressPending = false;
        }
    }

    // The done-handler thread's loop (see LSoundPlayerDoneHandlerThread).
    void RunDoneHandler(LThread& self)
    {
        while (!self.IsToStop() && !IsToStop()) {
            if (!player.WaitForEmptyBuffer(&self))
                break;
            spaceSignal.Set();
            progressPending = true;
            QueueReport();
            const int c = intervalsSinceFull.fetch_add(1);
            const int boostAfter = static_cast<int>(player.GetRing().GetCapacityFrames() / kFeederBlockFrames) / 2;
            if (c > boostAfter && !feederBoosted.load()) {
                SetPriority(kPriorityRealtime);
                feederBoosted = true;
                if (doneHandlerBoosted.load()) {
                    self.SetPriority(kPriorityJob);
                    doneHandlerBoosted = false;
                }
            }
        }
    }

protected:
    // The feeder. Holds the template mutex only while it computes and writes
    // one block; never while it sleeps or waits. Allocates nothing per block.
    void ThreadFunction() override
    {
        intervalsSinceFull = 0;
        LSoundPlayerDoneHandlerThread<LSoundPlayerTemplate> doneHandler(this);
        doneHandler.Start(kPriorityJob);
        FeedUntilStopped(doneHandler);
        feederEndedSignal.Set();
        writeBlockSignal.Reset();
        doneHandler.StopThreadAndWait();
    }

private:
    // Under the lock: the played chain has frames left to write.
    bool HasMoreToPlay()
    {
        const LSoundSource& played = *player.GetSoundSource();
        return played.GetEndSample() > played.GetPositionSample();
    }

    void FeedUntilStopped(LThread& doneHandler)
    {
        bool blockSignalled = false;
        while (!IsToStop()) {
            LockFeeder();
            const uint32_t asked = feederTaskAsked.load(std::memory_order_acquire);
            if (feederTask && asked != feederTaskDone.load(std::memory_order_acquire)) {
                feederTask(feederTaskContext);
                feederTaskDone.store(asked, std::memory_order_release);
            }
            // The player's chain may read ahead of the source (a rate
            // converter for the device): its end is the end of what is heard.
            const LSoundSource& played = *player.GetSoundSource();
            const int n = std::min(played.GetEndSample() - played.GetPositionSample(), kFeederBlockFrames);
            if (n > 0) {
                if (IsToStop()) {
                    mutex.Unlock();
                    SleepMs(kFeederSleepMs);
                    continue;
                }
                if (!player.IsNextBufferReady()) {
                    WaitForRingSpace(doneHandler);
                    continue;
                }
                WriteMeasuredBlock(n);
                if (blockWritten)
                    blockWritten(blockWrittenContext);
                // The signal stays set until the feeder ends: one write to its
                // pipe per run, not one per block.
                if (!blockSignalled) {
                    writeBlockSignal.Set();
                    blockSignalled = true;
                }
                // Below the low-water mark the next block follows at once: a
                // resync or a slow block has eaten into the queue. The ring
                // runs low (as after a start), so the audio path now waits for
                // the feeder: it runs real-time at once, not only after the
                // level intervals count up, which on a busy host would leave
                // it starved while the device drains the queue.
                const bool low = player.GetRing().QueuedFrames() < static_cast<uint32_t>(player.GetLowWaterFrames());
                if (!low && HasMoreToPlay() && !player.IsNextBufferReady()) {
                    // No room for the next block yet (the usual case once the
                    // queue is full): wait for the device to free it now,
                    // rather than wake after the pause only to find that.
                    WaitForRingSpace(doneHandler);
                    continue;
                }
                mutex.Unlock();
                if (low)
                    BoostFeeder(doneHandler);
                else
                    SleepMs(kFeederSleepMs);
                continue;
            }
            if (source.IsStreaming()) {
                mutex.Unlock();
                if (IsToStop())
                    break;
                BoostFeeder(doneHandler);
                // Outside the lock the chain is not ours to touch (the owner
                // may be replacing or deleting parts of it): look again after
                // a short wait, or at once when the ring frees space.
                ProcessWaitSignal(spaceSignal, kStreamingPollMs);
                spaceSignal.Reset();
                continue;
            }
            if (IsToStop()) {
                EndOfSource();
                mutex.Unlock();
                break;
            }
            if (player.PlayRemainingBuffer()) {
                progressPending = true;
                QueueReport();
                mutex.Unlock();
                ProcessWaitSignal(spaceSignal, kSpaceWaitMs);
                spaceSignal.Reset();
                SleepMs(kFeederSleepMs);
                continue;
            }
            EndOfSource();
            mutex.Unlock();
            break;
        }
    }

    // The ring is full: the done-handler now matters most, so it gets the
    // real-time priority while the feeder sleeps on the space signal.
    void WaitForRingSpace(LThread& doneHandler)
    {
        intervalsSinceFull = 0;
        if (!doneHandlerBoosted.load()) {
            doneHandler.SetPriority(kPriorityRealtime);
            doneHandlerBoosted = true;
        }
        if (feederBoosted.load()) {
            SetPriority(kPriorityJob);
            feederBoosted = false;
        }
        mutex.Unlock();
        ProcessWaitSignal(spaceSignal, kSpaceWaitMs);
        spaceSignal.Reset();
    }

    void BoostFeeder(LThread& doneHandler)
    {
        if (!feederBoosted.load()) {
            SetPriority(kPriorityRealtime);
            feederBoosted = true;
        }
        if (doneHandlerBoosted.load()) {
            doneHandler.SetPriority(kPriorityJob);
            doneHandlerBoosted = false;
        }
    }

    // Writes one block and counts the feeder's CPU time for it.
    void WriteMeasuredBlock(int frames)
    {
        const int64_t before = ThreadCpuNs();
        const int made = player.WriteBuffer(frames);
        const int64_t took = ThreadCpuNs() - before;
        feederCpuNs.fetch_add(took, std::memory_order_relaxed);
        feederMadeFrames.fetch_add(std::max(made, 0), std::memory_order_relaxed);
        const int rate = player.GetRate();
        if (made <= 0 || rate <= 0)
            return;
        const double share = static_cast<double>(took) * rate / (static_cast<double>(made) * 1e9);
        if (share > feederWorstBlockShare.load(std::memory_order_relaxed))
            feederWorstBlockShare.store(share, std::memory_order_relaxed);
    }

    void LockFeeder()
    {
        const int64_t before = MonotonicNs();
        mutex.Lock();
        const int64_t waited = MonotonicNs() - before;
        if (waited > feederWorstLockWaitNs.load(std::memory_order_relaxed))
            feederWorstLockWaitNs.store(waited, std::memory_order_relaxed);
    }

    static int64_t MonotonicNs()
    {
        timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    }

    static int64_t ThreadCpuNs()
    {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    }

    void EndOfSource()
    {
        progressPending = false;
        ended = true;
        QueueReport();
    }

    // One queued report at a time: EvNotify reads the flags when it runs, so
    // later posts would only repeat it (and allocate on the feeder's side).
    void QueueReport()
    {
        if (!reportQueued.exchange(true))
            PostQueueNotify();
    }

    void ClearEndState()
    {
        ended = false;
        progressPending = false;
    }

    void ReleaseOwnerLock()
    {
        if (heldByOwner)
            UnlockOwner();
    }

    int FramesToMs(int frames) const
    {
        const int rate = source.GetSampleRate();
        if (rate <= 0)
            return 0;
        return frames / rate * 1000 + (frames % rate) * 1000 / rate;
    }

    static void SleepMs(int ms)
    {
        timespec left {0, ms * 1000000L};
        while (nanosleep(&left, &left) != 0 && errno == EINTR) {
        }
    }

    LSignalObject spaceSignal;
    LSignalObject writeBlockSignal;
    LSignalObject feederEndedSignal;
    Player player;
    LSoundSource source;
    std::atomic<bool> feederBoosted {false};
    std::atomic<bool> doneHandlerBoosted {false};
    std::atomic<int> intervalsSinceFull {0};
    std::atomic<bool> ended {false};
    std::atomic<bool> progressPending {false};
    std::atomic<bool> reportQueued {false};
    std::atomic<int64_t> feederCpuNs {0};
    std::atomic<int64_t> feederMadeFrames {0};
    std::atomic<double> feederWorstBlockShare {0};
    std::atomic<int64_t> feederWorstLockWaitNs {0};
    std::atomic<int64_t> ownerWorstHoldNs {0};
    std::atomic<int64_t> ownerRecentHoldNs {0};
    int64_t ownerLockedAt = 0;
    bool heldByOwner = false;
    BlockWrittenHook blockWritten = nullptr;
    void* blockWrittenContext = nullptr;
    FeederTask feederTask = nullptr;
    void* feederTaskContext = nullptr;
    std::atomic<uint32_t> feederTaskAsked {0};
    std::atomic<uint32_t> feederTaskDone {0};
    LSoundPlayerStartResult startResult = LSoundPlayerStartResult::kStarted;
    // The feeder (real-time once boosted) waits for it while the owner resyncs.
    LRecursiveMutex mutex {LRecursiveMutex::kPriorityInheriting};
    LCrossFadeSource crossFade;
};
