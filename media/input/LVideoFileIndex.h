#pragma once
// The packet index of a video file's main video stream, built by reading
// packets without decoding them, and the stream's duration. It lives in
// memory only. A duration of 0 after the index job tells the player that the
// file is damaged.

#include "LProcessInterface.h"

#include <cstddef>
#include <cstdint>

// One packet in file (decode) order; times in the stream's time base after
// the index job's shift. The presentation time may be AV_NOPTS_VALUE.
struct __attribute__((packed)) LVideoFileIndexEntry {
    int64_t decodeTime;
    int64_t presentationTime;
    uint8_t keyFrame;
};
static_assert(sizeof(LVideoFileIndexEntry) == 17);

// A fixed-capacity array of entries; entries beyond the count are zero.
class LVideoFileIndexEntries {
public:
    LVideoFileIndexEntries() = default;
    ~LVideoFileIndexEntries();
    LVideoFileIndexEntries(const LVideoFileIndexEntries&) = delete;
    LVideoFileIndexEntries& operator=(const LVideoFileIndexEntries&) = delete;

    // Makes the capacity exactly n, keeping the first min(old, n) entries.
    // False when the allocation failed: the array is then empty (capacity 0).
    bool SetSizeLarge(size_t n);
    size_t Capacity() const { return m_capacity; }
    LVideoFileIndexEntry* Data() { return m_entries; }
    const LVideoFileIndexEntry* Data() const { return m_entries; }
    LVideoFileIndexEntry& operator[](size_t i) { return m_entries[i]; }
    const LVideoFileIndexEntry& operator[](size_t i) const { return m_entries[i]; }

    // Test hook: capacities above this many entries fail to allocate (0: no limit).
    static void SetAllocationLimitForTest(size_t entries);

private:
    LVideoFileIndexEntry* m_entries = nullptr;
    size_t m_capacity = 0;
};

struct LVideoFileIndex {
    uint32_t count = 0;   // entries in use
    int32_t duration = 0; // ms, rounded up; 0 until the index job succeeds
    LVideoFileIndexEntries entries;

    // Count and duration 0, the array freed.
    void Clear();
};

// Entries the index job reserves before the first packet.
constexpr size_t kVideoIndexInitialEntries = 100000;

struct BuildVideoFileIndexData {
    const char* path = nullptr;
    LVideoFileIndex* index = nullptr;
    size_t initialEntries = kVideoIndexInitialEntries; // grown by half when full
};

// 0 done, 1 stopped (duration 0), 2 failed: the file does not open as video,
// has no decodable video stream or no packet to index, the entry array
// cannot grow, or the rewind after the scan failed (duration then set).
LProcessResult Process(LProcessInterface& job, BuildVideoFileIndexData& data);

// Changes the path in place (a buffer of bytes, normally 260) to the first of
// "name.ext", "name 1.ext", "name 2.ext", ... that does not exist. False when
// no free name fits the buffer.
bool CreateUniqueFilePath(char* path, size_t bytes = 260);
