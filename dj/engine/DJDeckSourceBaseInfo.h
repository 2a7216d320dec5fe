#pragma once
// A deck's level ring: which levels left the deck during which stretch of its
// output time. The metering node at the end of the deck's chain fills it on the
// feeder thread; the deck's time report reads the levels heard now without
// holding the feeder off, so the ring has a lock of its own, held only for one
// record's copy or one pass over the ring.

#include "LDBMultiChannel.h"
#include "LSoundTime.h"

#include <atomic>
#include <memory>
#include <mutex>

using DJLevels = LDBMultiChannel<LdB<signed char>>;

class DJDeckSourceBaseInfo {
public:
    static constexpr int kRecordCount = 256;
    static constexpr signed char kSilenceDb = -127;
    static constexpr signed char kLoudestDb = 127;
    static constexpr signed char kMeterTopDb = 0;
    static constexpr signed char kMeterFloorDb = -48;
    static constexpr signed char kMeterBelowRangeDb = -47;  // levels below this show as the floor

    struct Record {
        LSoundTime start;
        LSoundTime end;
        DJLevels levels;
    };

    DJDeckSourceBaseInfo();

    // Feeder thread: stores one record (the fader level added to channels 0 and
    // 1), dropping the oldest when the ring is full. While scratching, a second
    // record with the same start time is dropped. No allocation.
    void AddLevels(const LSoundTime& start, const LSoundTime& end, const DJLevels& levels);
    // The levels of the newest record covering t, clamped to the meter's range;
    // 0 dB when none covers it, -127 when the ring is empty. Keeps the ring.
    DJLevels GetLevelsFromSoundTime(const LSoundTime& t) const;
    // The newest record's levels, unclamped, and the ring emptied; -127 when
    // empty. The caller holds the player lock.
    DJLevels GetScratchLevel();
    void Empty()
    {
        std::lock_guard<std::mutex> lock(mutex);
        readIndex = writeIndex;
    }
    bool IsEmpty() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return readIndex == writeIndex;
    }

    // The deck's fader level, added to what is metered: set by the window's
    // slider while the feeder meters.
    void SetVolume(LdB<signed char> level) { volume.store(level.Get(), std::memory_order_relaxed); }
    LdB<signed char> GetVolume() const { return LdB<signed char>(volume.load(std::memory_order_relaxed)); }
    // Set by the main thread when a scratch starts or ends, read by the feeder.
    std::atomic<bool> scratching{false};

private:
    static DJLevels Stereo(signed char left, signed char right);

    std::atomic<signed char> volume{0};
    // The start of the last record stored: the feeder's own (a chain meters
    // only on the thread that plays it).
    LSoundTime lastStartTime;

    mutable std::mutex mutex;
    std::unique_ptr<Record[]> records;
    int writeIndex = 0;
    int readIndex = 0;
};

// A level in whole decibels plus a gain in whole decibels, held within
// -127..127 (a sum at either end gives that end).
signed char DJAddLevels(signed char level, signed char gain);
