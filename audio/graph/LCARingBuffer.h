#pragma once

#include "LDBMultiChannel.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

class LSoundSource;

// The sample ring between a player's feeder thread and the device callback:
// one producer (the feeder, or the owner while it holds the feeder off) moves
// the write index and one consumer (the callback) moves the read index;
// neither locks. The indices count samples without wrapping (only their
// difference matters), so the producer can take back queued audio while the
// callback reads on: a consumer that has passed the write index reads nothing
// and the next write starts where it stands. Samples are in the graph's
// representation (16-bit full scale = 0x7FFF0).
class LCARingBuffer {
public:
    static constexpr uint32_t kRingSamples = 0x40000;
    static constexpr int kChunkFrames = 8192;
    static constexpr unsigned int kFullScaleMeanSquare = 134214685; // a full-scale 16-bit sine
    static constexpr int kLevelSilenceDb = -127;
    static constexpr int kLevelMaxDb = 127;
    static constexpr int kOutputShiftBits = 12; // graph sample -> 32-bit device sample
    static constexpr int kGraphSampleHighest = (1 << 19) - 1;
    static constexpr int kGraphSampleLowest = -(1 << 19);

    LCARingBuffer();
    LCARingBuffer(const LCARingBuffer&) = delete;
    LCARingBuffer& operator=(const LCARingBuffer&) = delete;

    // Main thread, while neither side moves data: sets the frame width and
    // sizes the scratch arrays.
    void SetChannels(unsigned char channels);
    unsigned char GetChannels() const { return channels; }
    uint32_t GetCapacityFrames() const { return capacityFrames; }
    uint32_t GetSampleCapacity() const { return sampleCapacity; }

    uint32_t QueuedSamples() const;
    uint32_t FreeSamples() const;
    uint32_t QueuedFrames() const { return QueuedSamples() / channels; }
    uint32_t FreeFrames() const { return FreeSamples() / channels; }

    // Feeder thread: stores min(frames, end - position) frames of the source.
    // The caller checks the free space first. Allocates nothing.
    void Write(LSoundSource& source, int frames);
    // Device thread, real-time: takes `frames` queued frames, measures their
    // levels (before the gain), applies the gain (1/512) and stores them in
    // `out` as 32-bit samples; bytes receives the bytes written. Allocates
    // nothing and never waits.
    void Read(int32_t* out, unsigned long* bytes, int frames, int gain, LDBMultiChannel<LdB<signed char>>& levels);

    // Drops everything queued (read index = write index). Consumer side, or
    // with the device stopped.
    void Empty() { readIndex.store(writeIndex.load(std::memory_order_acquire), std::memory_order_release); }
    // Producer side: keeps `frames` queued frames after the read index and
    // drops the rest.
    void KeepFrames(int frames) { KeepFramesAfter(ReadIndex(), frames); }
    // Producer side: the queue ends `frames` frames after `readAt`, a read
    // index taken earlier; the callback may have read on since. Audio the
    // callback has claimed for a read under way is never dropped: returns
    // how many frames were kept beyond `frames` for that reason.
    int KeepFramesAfter(uint32_t readAt, int frames);
    // Consumer side, before Read: claims up to `frames` frames and returns
    // how many are queued for it (at most `frames`).
    uint32_t ClaimFrames(uint32_t frames);
    uint32_t ReadIndex() const { return readIndex.load(std::memory_order_acquire); }
    // Producer side (or under the producer's lock): where the next write goes.
    uint32_t WriteIndex() const { return writeIndex.load(std::memory_order_acquire); }
    // Frames queued after `readAt` (0 when the consumer stands past the end).
    uint32_t QueuedFramesAfter(uint32_t readAt) const;

    // The level of mean square `ms` of one chunk, in whole decibels.
    static signed char LevelOfMeanSquare(unsigned int ms);

    int latencyFrames = 0;     // 4 x the device's largest slice once the format is applied

private:
    struct FreeRing {
        void operator()(int* values) const { std::free(values); }
    };
    // calloc'ed: fresh zero pages, touched only once audio is written, so a
    // player that never plays costs no start-up time.
    std::unique_ptr<int[], FreeRing> data;
    std::atomic<uint32_t> readIndex {0};
    std::atomic<uint32_t> writeIndex {0};
    // The furthest sample index the consumer may be reading (read index plus
    // the frames it asked for), published before it looks at the write index.
    std::atomic<uint32_t> claimIndex {0};
    std::vector<int> readScratch;
    std::vector<int> writeScratch;
    unsigned char channels = 2;
    uint32_t capacityFrames = kRingSamples / 2;
    uint32_t sampleCapacity = kRingSamples;
};
