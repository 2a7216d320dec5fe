#pragma once

#include "AudioOutputUnit.h"
#include "LCARingBuffer.h"
#include "LDBMultiChannel.h"
#include "LRecursiveMutex.h"
#include "LSignalObject.h"
#include "LSoundPlayDevice.h"
#include "LSoundSource.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>

class LThread;

// The time of day in milliseconds (seconds x 1000 + rounded microseconds),
// in 32 bits: it wraps.
int LGetTickCountMSAccurate();

// The last stage of every playback path: one output unit on the chosen
// device, the ring its feeder fills and the render callback that drains it,
// applies the gain and measures the levels. Keeps the audible position and
// runs the resync that drops queued audio so that a change is heard at once.
// The callback shares only the lock-free ring and atomics with the other
// threads; the format and the ring's shape change only with the unit stopped.
class LSoundPlayerDevice {
public:
    static constexpr int kGainUnity = 512;
    static constexpr int kLevelIntervalsPerSecond = 30; // published levels and feeder blocks
    static constexpr int kRefillFrames = 8192;          // the ring is refilled only this free
    static constexpr int kLatencySlices = 4;            // slices the device may already hold
    static constexpr int kMaxResyncKeepDivisor = 4;     // a resync keeps at most 1/4 s
    static constexpr int kMinResyncDropFrames = 128;    // the shortest fade a resync leaves room for
    static constexpr unsigned kStartWaitMs = 5000;
    // How often the done-handler looks for a new level interval when no
    // event descriptor could be made for it to sleep on.
    static constexpr unsigned kLevelPollMs = 4;
    static constexpr uint16_t kStateStopped = 0;
    static constexpr uint16_t kStatePlaying = 1;
    static constexpr uint16_t kStatePausedBit = 2;

    // start: set whenever the feeder has written a block; stop: set when the
    // feeder has ended. Both belong to the player thread object.
    LSoundPlayerDevice(LSignalObjectRef start, LSignalObjectRef stop);
    ~LSoundPlayerDevice();
    LSoundPlayerDevice(const LSoundPlayerDevice&) = delete;
    LSoundPlayerDevice& operator=(const LSoundPlayerDevice&) = delete;

    // Opens the unit and installs the source; false when the device cannot
    // be opened or refuses the source's format.
    bool Init(LSoundSource& source, unsigned short startMode, LThread* feeder);
    void Start() { Play(); }
    void Play();
    bool Pause();
    void Stop();
    void SetSoundSource(LSoundSource& source);
    LSoundSource* GetSoundSource() { return &source; }
    void SetDevice(const LSoundPlayDevice& d);
    const LSoundPlayDevice* GetDevice() const { return &device; }

    // Feeder thread. Returns the frames written.
    int WriteBuffer(int frames);
    bool IsNextBufferReady();
    // The feeder tops the queue up to at most this many frames (0: the whole
    // ring). An owner whose resyncs re-mix what the chain's inputs still hold
    // keeps the queue within that, so a resync never reaches further back.
    void SetQueueLimitFrames(int frames) { queueLimitFrames = std::max(frames, 0); }
    int GetQueueLimitFrames() const { return queueLimitFrames; }
    bool PlayRemainingBuffer();
    // Done-handler thread: true once the callback has published a level
    // interval; false when the feeder or the waiting thread is asked to stop.
    // Sleeps until the callback wakes it or a stop is asked of the waiting
    // thread (the feeder's stop reaches it through the feeder's end).
    bool WaitForEmptyBuffer(LThread* waiter = nullptr);

    // Main thread, lag and resync. The caller holds its feeder's lock first.
    int GetLagToWriteCursor();
    // What a resync started now would drop of the queue (the recorder takes
    // back as much).
    int GetResyncDropFrames() const;
    // A resync planned ahead, so that the owner can make the new audio for
    // the place it cuts at before it holds the feeder off: the ring index
    // `keep` frames past what the device reads now, and the frames queued
    // beyond it (negative when less is queued yet). False when stopped or
    // converting rates.
    bool PlanResyncCut(int keep, uint32_t& cut, int& lag) const;
    // Until the next resync with refill, resyncs end the queue exactly at
    // `cut` (and GetResyncDropFrames says so). False, with nothing set, when
    // the device stands within `margin` frames of it or the queue no longer
    // reaches it. Under the feeder's lock.
    bool SetResyncCut(uint32_t cut, int margin);
    // Called inside every resync, on the resyncing thread under the lock,
    // once the frames the device will never play are known (what the queue
    // dropped, less what the device read past the kept part meanwhile, which
    // the chain then skips) and before new audio is written: an owner that
    // copies the chain's output takes back exactly that much.
    using ResyncDropHook = void (*)(void* context, int droppedFrames);
    void SetResyncDropHook(ResyncDropHook hook, void* context)
    {
        resyncDropHook = hook;
        resyncDropContext = context;
    }
    void ResyncStart();
    // With refill, the resync ends (a planned cut too) and up to writeFrames
    // of new audio are written here.
    void ResyncBuffer(bool refill, int writeFrames = kRefillFrames);
    void ResyncFinish();

    uint16_t GetState() const { return state.load(); }
    int GetAudiblePosition() const { return audiblePosition.load(); }
    // The rate the ring and the device run at; differs from the source's
    // rate when the device refused that and a converter was put in front.
    int GetRate() const { return rate; }
    int GetSourceRate() const { return sourceRate; }
    bool IsConvertingRate() const { return rate != sourceRate; }
    unsigned char GetChannels() const { return channels; }
    int GetGain() const { return gain.load(); }
    void SetGain(int gain512) { gain.store(gain512); }
    // A snapshot of the last published levels.
    void GetLevels(LDBMultiChannel<LdB<signed char>>& out) const;
    LCARingBuffer& GetRing() { return ring; }
    const LCARingBuffer& GetRing() const { return ring; }
    int GetLatencyFrames() const { return ring.latencyFrames; }
    // The queue the feeder tops up without pausing between blocks: what a
    // resync keeps at most, so the device plays on through the next one.
    int GetLowWaterFrames() const { return std::max(ring.latencyFrames, rate / kMaxResyncKeepDivisor); }
    // How many times a unit was opened anew (not just reset).
    int GetUnitOpenCount() const { return unitOpens; }
    platform::AudioOutputUnit* GetUnit() const { return unit.get(); }
    // Callback statistics since the last reset: the longest call and the
    // calls that found fewer frames queued than asked.
    int64_t GetWorstCallbackNs() const { return worstCallbackNs.load(); }
    uint64_t GetUnderrunCount() const { return underruns.load(); }
    // Resyncs that took longer than the audio they kept lasted.
    uint64_t GetResyncOverrunCount() const { return resyncOverruns.load(); }
    void ResetCallbackStatistics();
    // The xruns the device reports (none without an open unit). Main thread.
    platform::AudioXruns GetDeviceXruns() const { return unit ? unit->Xruns() : platform::AudioXruns {}; }

    bool OpenAudioUnit();
    bool SetFormat();
    bool MapChannels();
    // Rates tried, after the source's own, when the device refuses that.
    static constexpr int kFallbackRates[] = {48000, 44100, 96000, 88200, 32000, 22050};

    // Device thread, real-time: fills up to `frames` frames and returns how
    // many; the unit pads the rest with silence. Takes no lock: a resync or a
    // chain swap never silences the device.
    static uint32_t RenderData_(void* player, int32_t* buffer, uint32_t frames);

private:
    uint32_t RenderData(int32_t* buffer, uint32_t frames);
    int KeepForResync(int queued) const;
    // KeepForResync, or up to the planned cut while one is set.
    int KeepFor(uint32_t readAt, int queued) const;
    void PublishLevels();
    void WakeIntervalWaiter();
    void TakeIntervalWake();
    void UpdateAudiblePosition();
    void CloseUnit();
    void ConvertForDeviceRate(int deviceRate);
    // A frame of the played chain, moved by `offset` of its frames, as a
    // frame of the source that was installed.
    int ToSourceFrame(int position, int offset) const;

    LRecursiveMutex mutex;
    LSignalObjectRef startSignal;
    LSignalObjectRef stopSignal;
    std::unique_ptr<platform::AudioOutputUnit> unit;
    // What the ring is filled from: the installed source, or a rate
    // converter over it (`installed`) when the device refused its rate.
    LSoundSource source;
    LSoundSource installed;
    LSoundPlayDevice device;
    LThread* feeder = nullptr;
    std::atomic<uint16_t> state {kStateStopped};
    std::atomic<int> audiblePosition {0};
    int rate = 44100;
    int sourceRate = 44100;
    unsigned char channels = 1;
    LCARingBuffer ring;
    // Level intervals published by the callback, and the last one the
    // done-handler took.
    std::atomic<uint32_t> publishedIntervals {0};
    uint32_t seenIntervals = 0;
    // The done-handler sleeps on this event descriptor; the callback wakes
    // it only when it is armed, so at most once per wait.
    int intervalEvent = -1;
    std::atomic<bool> intervalWaiterArmed {false};
    std::atomic<int> publishedCount {0};
    std::atomic<signed char> publishedLevels[LDBMultiChannel<LdB<signed char>>::kMaxChannels] {};
    std::atomic<int> gain {kGainUnity};
    // Level interval bookkeeping, device thread only.
    uint32_t intervalFrames = 0;
    uint32_t intervalCalls = 0;
    double amplitudeSums[255] {};
    LDBMultiChannel<LdB<signed char>> renderLevels;
    // Resync state, owner thread only.
    bool resyncing = false;
    int resyncKeep = 0;
    int resyncLag = 0;
    int resyncPlayedFrames = 0; // what the device played during recent resyncs
    uint32_t resyncReadAt = 0;
    uint32_t resyncSessionReadAt = 0; // the read index at the first resync since the last refill
    bool resyncSessionOpen = false;
    bool cutSet = false;
    uint32_t cutIndex = 0;
    // Frames the resyncs since the last write dropped: the old audio the
    // chain's cross-fade has to fade from. Owner or feeder, under its lock.
    int droppedSinceWrite = 0;
    int unitOpens = 0;
    int queueLimitFrames = 0;
    bool formatAccepted = false;
    std::atomic<int64_t> worstCallbackNs {0};
    std::atomic<uint64_t> underruns {0};
    std::atomic<uint64_t> resyncOverruns {0};
    ResyncDropHook resyncDropHook = nullptr;
    void* resyncDropContext = nullptr;
};
