/*
 * Reads a regular file at explicit offsets and searches it for byte patterns. Open records the
 * size once, and the later reads, seeks and searches are bounded by it. ReadAt uses pread and
 * leaves both the stored position and the descriptor's own one alone, so code that reads through
 * the descriptor has to be bracketed by DescriptorAtPosition and TakeDescriptorPosition.
 */
#include "LTagFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

bool LTagFile::Open(const char* path)
{
    struct stat st;
    // The checks run in this order because fstat needs an open descriptor and S_ISREG needs a
    // filled st.
    if (!path || !file.Open(path) || fstat(file.Descriptor(), &st) != 0 || !S_ISREG(st.st_mode)) {
        file.Close();
        return false;
    }
    size = std::uint64_t(st.st_size);
    position = 0;
    return true;
}

bool LTagFile::Seek(std::uint64_t to)
{
    // A position equal to the size is allowed; reads there return 0.
    if (to > size)
        return false;
    position = to;
    return true;
}

std::size_t LTagFile::ReadAt(std::uint64_t at, void* buffer, std::size_t count) const
{
    if (at >= size)
        return 0;
    // The check above keeps size - at from wrapping below 0.
    count = std::size_t(std::min<std::uint64_t>(count, size - at));
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = pread(file.Descriptor(), static_cast<char*>(buffer) + done, count - done, off_t(at + done));
        // A signal that interrupts the read is no error, so the same piece is asked for again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    return done;
}

std::size_t LTagFile::Read(void* buffer, std::size_t count)
{
    const std::size_t n = ReadAt(position, buffer, count);
    position += n;
    return n;
}

bool LTagFile::FindForward(const void* pattern, std::size_t patternBytes, std::uint64_t from,
                           std::uint64_t& at) const
{
    if (patternBytes == 0 || patternBytes > kScanBlockBytes)
        return false;
    // Consecutive blocks overlap by patternBytes - 1 so that a pattern split
    // between two reads is still found.
    unsigned char block[kScanBlockBytes];
    const auto* first = static_cast<const unsigned char*>(pattern);
    for (std::uint64_t start = from; start < size;) {
        const std::size_t got = ReadAt(start, block, sizeof block);
        if (got < patternBytes)
            return false;
        const unsigned char* end = block + got;
        const unsigned char* hit = std::search(static_cast<const unsigned char*>(block), end, first, first + patternBytes);
        if (hit != end) {
            at = start + std::uint64_t(hit - block);
            return true;
        }
        if (got < sizeof block)
            return false;
        // With a 4-byte pattern a full 2048-byte block moves the start by 2045. The pattern is
        // never longer than a block, so the step is at least 1 and the loop ends.
        start += got - (patternBytes - 1);
    }
    return false;
}

bool LTagFile::FindBackward(const void* pattern, std::size_t patternBytes, std::size_t blockBytes, std::uint64_t& at,
                            const std::function<bool(std::uint64_t)>& accept) const
{
    if (patternBytes == 0 || blockBytes < patternBytes || size < patternBytes)
        return false;
    std::vector<unsigned char> block(blockBytes + patternBytes - 1);
    const auto* first = static_cast<const unsigned char*>(pattern);
    // Each block is read with the first bytes of the block after it, so a
    // pattern that straddles two blocks belongs to the earlier one.
    std::uint64_t end = size;
    while (end > 0) {
        const std::uint64_t start = end > blockBytes ? end - blockBytes : 0;
        const std::size_t want = std::size_t(std::min<std::uint64_t>(size - start, block.size()));
        const std::size_t got = ReadAt(start, block.data(), want);
        // Candidates run from the highest offset down, so the first accepted one is the last in
        // the block. A read shorter than the pattern gives none.
        for (std::size_t i = got >= patternBytes ? got - patternBytes + 1 : 0; i-- > 0;) {
            // Matters for the block at the file's start, which can be shorter than blockBytes.
            // With a size of 2500 and blocks of 1000 the starts are 1500, 500 and 0; the last read
            // reaches past 500, where offsets were already tried.
            if (start + i >= end)
                continue;
            if (std::memcmp(block.data() + i, first, patternBytes) == 0 && (!accept || accept(start + i))) {
                at = start + i;
                return true;
            }
        }
        end = start;
    }
    return false;
}

LReadFile& LTagFile::DescriptorAtPosition()
{
    lseek(file.Descriptor(), off_t(position), SEEK_SET);
    return file;
}

bool LTagFile::TakeDescriptorPosition()
{
    // Fails, with the stored position unchanged, when the descriptor was left beyond the recorded
    // size.
    const off_t at = lseek(file.Descriptor(), 0, SEEK_CUR);
    return at >= 0 && Seek(std::uint64_t(at));
}
