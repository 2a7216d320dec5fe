#pragma once
// Finds the parts of a RIFF WAVE file: the form (after any leading chunk), the
// fmt chunk and the data chunk. Each step returns 0 or status 3 (a bad or short
// structure) and leaves the file just after what it found.

#include "LReadFile.h"

#include <cstdint>

class LWaveChunkWalker {
public:
    static constexpr std::uint32_t kMinFmtBytes = 16;
    static constexpr std::uint32_t kMaxFmtBytes = 8192;

    explicit LWaveChunkWalker(LReadFile& file) : file(file) {}

    // Skips leading chunks until the 12-byte "RIFF" ... "WAVE" header.
    int FindForm();
    // Reads the fmt chunk whole (16..8192 bytes) into fmt; other chunks are skipped.
    int FindFmt(unsigned char* fmt, std::uint32_t& fmtBytes);
    // Skips chunks up to "data"; the file then stands at the first sample byte.
    int FindData(std::uint32_t& dataBytes);

private:
    // Next chunk header; false on a short read.
    bool NextHeader(char* id, std::uint32_t& size);
    bool Skip(std::uint64_t bytes);

    LReadFile& file;
};
