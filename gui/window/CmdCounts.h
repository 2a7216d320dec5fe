#pragma once
// How often each of the main window's own commands ran, kept across runs in
// a small binary file in the program's private temporary folder. The used
// slots always form one run from the first slot: the usage sampler counts
// them up to the first empty one. Main thread only.

#include <cstdint>
#include <vector>

class CmdCounts {
public:
    struct Slot {
        int32_t command = 0; // low 16 bits of the command id; 0: empty
        int32_t count = 0;
    };
    static constexpr int kInitialSlots = 64;
    // A file announcing more records is read as its first kMaxFileRecords.
    static constexpr uint32_t kMaxFileRecords = 256;
    static constexpr unsigned kReadLockWaitMs = 1000;
    static constexpr const char* kFileName = "VornCounts.txt";

    // The process-wide table.
    static CmdCounts& Table();

    CmdCounts();
    void Reset();
    void Count(int commandId);

    // The counts file's path (kMaxPathBytes) in the temporary folder; false when there is
    // no such folder.
    static bool GetFilePath(char* out);
    // Replaces the table by the file's records (under a shared lock, waiting
    // up to a second); false and the table untouched when it cannot be read.
    bool Read(const char* path);
    // Writes the whole table to a temporary name (0600) and renames it over
    // the file; false, and the old file kept, when anything fails or another
    // instance holds the file's lock.
    bool Write(const char* path) const;

    int Capacity() const { return static_cast<int>(slots.size()); }
    const std::vector<Slot>& Slots() const { return slots; }
    // The used slots (those before the first empty one).
    int UsedSlots() const;

private:
    std::vector<Slot> slots;
};
