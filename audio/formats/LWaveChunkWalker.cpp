/*
 * Walks a RIFF file's chunks by reading headers and seeking forwards over the bodies. The calls
 * must come in the order FindForm, FindFmt, FindData, as each starts where the previous one left
 * the descriptor and none goes back.
 */
#include "LWaveChunkWalker.h"

#include "LFormatFileIO.h"
#include "LSoundSourceBase.h"

#include <cstring>
#include <unistd.h>

namespace {
constexpr size_t kFormHeaderBytes = 12;
constexpr size_t kChunkHeaderBytes = 8;
constexpr std::uint64_t kFormSizeFieldBytes = 4;  // the form size counts "WAVE" as well
constexpr std::uint64_t kLargestSkip = 0x7FFFFFFF;

// Chunk bodies are padded to an even length. In 64 bits the size 0xFFFFFFFF becomes 0x100000000
// instead of wrapping to 0.
std::uint64_t RoundUpEven(std::uint32_t size) { return (std::uint64_t(size) + 1) & ~std::uint64_t(1); }
}

bool LWaveChunkWalker::Skip(std::uint64_t bytes)
{
    // Seeking beyond the end of a file succeeds, so a cut chunk shows up at the next read.
    return bytes == 0 || lseek(file.Descriptor(), off_t(bytes), SEEK_CUR) >= 0;
}

bool LWaveChunkWalker::NextHeader(char* id, std::uint32_t& size)
{
    unsigned char header[kChunkHeaderBytes];
    if (file.Read(header, sizeof header) != sizeof header)
        return false;
    std::memcpy(id, header, 4);
    size = LFormatGetLE32(header + 4);
    return true;
}

int LWaveChunkWalker::FindForm()
{
    unsigned char header[kFormHeaderBytes];
    for (;;) {
        if (file.Read(header, sizeof header) != sizeof header)
            return kSoundStatusBadFormat;
        if (std::memcmp(header, "RIFF", 4) == 0 && std::memcmp(header + 8, "WAVE", 4) == 0)
            return 0;
        // Some files lead with another chunk ("LIST") before the form: skip it.
        const std::uint64_t size = RoundUpEven(LFormatGetLE32(header + 4));
        // The 12 bytes read already hold 4 of the chunk's body, so a body of 10 leaves 6 to skip.
        // A body of 4 or less would make the difference zero or negative and is refused.
        if (size <= kFormSizeFieldBytes || !Skip(size - kFormSizeFieldBytes))
            return kSoundStatusBadFormat;
    }
}

int LWaveChunkWalker::FindFmt(unsigned char* fmt, std::uint32_t& fmtBytes)
{
    char id[4];
    std::uint32_t size = 0;
    for (;;) {
        if (!NextHeader(id, size))
            return kSoundStatusBadFormat;
        if (std::memcmp(id, "fmt ", 4) == 0)
            break;
        const std::uint64_t skip = RoundUpEven(size);
        if (skip > kLargestSkip || !Skip(skip))
            return kSoundStatusBadFormat;
    }
    if (size < kMinFmtBytes || size > kMaxFmtBytes || file.Read(fmt, size) != size)
        return kSoundStatusBadFormat;
    // The pad byte of an odd chunk, so FindData starts on a header.
    if (size % 2 != 0 && !Skip(1))
        return kSoundStatusBadFormat;
    fmtBytes = size;
    return 0;
}

int LWaveChunkWalker::FindData(std::uint32_t& dataBytes)
{
    char id[4];
    std::uint32_t size = 0;
    for (;;) {
        if (!NextHeader(id, size))
            return kSoundStatusBadFormat;
        if (std::memcmp(id, "data", 4) == 0) {
            // The size as declared, not checked against the file's length.
            dataBytes = size;
            return 0;
        }
        const std::uint64_t skip = RoundUpEven(size);
        if (skip > kLargestSkip || !Skip(skip))
            return kSoundStatusBadFormat;
    }
}
