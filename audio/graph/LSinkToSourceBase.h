#pragma once
#include "LRecursiveMutex.h"
#include "LSignalObject.h"

#include <atomic>
#include <cstdlib>
#include <memory>

// A byte ring that joins a sink front (written by one thread) to a source front (read
// by another), such as the microphone's capture feeding its own player. One byte
// always stays free so that full and empty differ; both sides move whole frames
// only, so the held amount is always whole frames. Each position is changed by one
// side and read by the other with acquire/release ordering. Shared by its owner and
// its fronts through a reference count; the last release deletes it.
class LSinkToSourceBase {
public:
    static constexpr unsigned kMicrophoneCapacityBytes = 1234801;  // 3.5 s of 44.1 kHz stereo + 1
    static constexpr unsigned kWriterWaitMs = 200;
    static constexpr unsigned kReaderWaitMs = 1000;

    // Starts with one reference, the owner's.
    LSinkToSourceBase(int rate, unsigned char channels, int ceiling, unsigned capacityBytes);
    LSinkToSourceBase(const LSinkToSourceBase&) = delete;
    LSinkToSourceBase& operator=(const LSinkToSourceBase&) = delete;

    void AddReference() { referenceCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    // Blocks while the ring is full and a reader is attached; without a reader the
    // frames that do not fit are dropped.
    void Write(const int* buffer, int frames);
    // Blocks while the ring is empty and a writer is attached; without a writer the
    // rest is zeros. Runs on the reading player's feeder thread.
    void Read(int* buffer, int frames);
    // Empties the ring; only while nothing reads or writes.
    void Reset();

    int GetHeldFrames() const;
    int GetSampleRate() const { return sampleRate; }
    unsigned char GetChannels() const { return channels; }
    int GetPeakCeiling() const { return peakCeiling; }

    // Used by the fronts.
    void AttachWriter(bool attached);
    void AttachReader(bool attached);
    bool IsWriterAttached() const { return writerAttached.load(std::memory_order_acquire); }
    const LSignalObject& GetDataSignal() const { return dataSignal; }

private:
    ~LSinkToSourceBase() = default;
    unsigned HeldBytes() const;
    unsigned FreeBytes() const;

    std::atomic<int> referenceCount{1};
    int sampleRate;
    unsigned char channels;
    int peakCeiling;
    int bytesPerFrame;
    std::atomic<bool> writerAttached{false};
    std::atomic<bool> readerAttached{false};
    unsigned capacity;
    // calloc'ed: fresh zero pages, touched only once audio passes through
    // (the microphone's 1.2 MB cost nothing at start-up).
    struct FreeStorage {
        void operator()(unsigned char* bytes) const { std::free(bytes); }
    };
    std::unique_ptr<unsigned char[], FreeStorage> storage;
    std::atomic<unsigned> readPosition{0};
    std::atomic<unsigned> writePosition{0};
    LSignalObject dataSignal;   // set after every write
    LSignalObject spaceSignal;  // set after every read
    LRecursiveMutex mutex;
};
