#pragma once
// A file opened for tag reading: positioned reads that never pass the end the
// file had when it was opened, and searches for a byte pattern forwards from a
// position or backwards from the end, both in fixed blocks so that a tag reader
// never loads a whole track. Every size a reader takes from the file is
// checked against Size() or Remaining() before it is used.

#include "LReadFile.h"

#include <cstddef>
#include <cstdint>
#include <functional>

class LTagFile {
public:
    // Forward searches read this much at a time.
    static constexpr std::size_t kScanBlockBytes = 2048;

    LTagFile() = default;
    LTagFile(const LTagFile&) = delete;
    LTagFile& operator=(const LTagFile&) = delete;

    // Opens a media file read-only (no lock); false when it cannot be opened
    // or is not a regular file.
    bool Open(const char* path);
    bool IsOpen() const { return file.IsOpen(); }

    std::uint64_t Size() const { return size; }
    std::uint64_t Position() const { return position; }
    std::uint64_t Remaining() const { return position < size ? size - position : 0; }
    // Moves to an absolute position; false (position unchanged) past the end.
    bool Seek(std::uint64_t to);
    bool Skip(std::uint64_t bytes) { return bytes <= Remaining() && Seek(position + bytes); }

    // Reads at the position and advances; returns the bytes read, short only at
    // the end of the file or on an error.
    std::size_t Read(void* buffer, std::size_t count);
    // True when all count bytes were read.
    bool ReadFully(void* buffer, std::size_t count) { return Read(buffer, count) == count; }
    // Reads at an absolute position without moving.
    std::size_t ReadAt(std::uint64_t at, void* buffer, std::size_t count) const;

    // The first occurrence of pattern at or after from; true with its offset.
    bool FindForward(const void* pattern, std::size_t patternBytes, std::uint64_t from, std::uint64_t& at) const;
    // The last occurrence of pattern, reading backwards from the end in blocks
    // of blockBytes: the last occurrence within the last block that holds one.
    // accept (optional) may reject a candidate, which is then passed over.
    bool FindBackward(const void* pattern, std::size_t patternBytes, std::size_t blockBytes, std::uint64_t& at,
                      const std::function<bool(std::uint64_t)>& accept = {}) const;

    // For readers that walk with the descriptor's own position (LWaveChunkWalker):
    // the file with its descriptor moved to Position(), and taking the
    // descriptor's position back afterwards.
    LReadFile& DescriptorAtPosition();
    bool TakeDescriptorPosition();

private:
    LReadFile file;
    std::uint64_t size = 0;
    std::uint64_t position = 0;
};
