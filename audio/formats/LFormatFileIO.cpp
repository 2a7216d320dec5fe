/*
 * Wraps the POSIX descriptor calls and turns a data area's header figures into a frame count. The
 * read and write helpers loop until the whole count is moved, and the size and position helpers
 * report failure as 0. Apart from the descriptor's own file position, which reading, writing and
 * seeking move, no state is shared.
 */
#include "LFormatFileIO.h"

#include "LPCMFileLimits.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr off_t kFourGiB = off_t(1) << 32;
}

size_t LFormatReadFully(int fd, void* buffer, size_t count)
{
    if (fd < 0)
        return 0;
    char* bytes = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < count) {
        // read may return fewer bytes than asked, so each pass asks for the remainder, placed
        // behind what has arrived.
        const ssize_t n = read(fd, bytes + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero is the end of the file and a negative value an error; either way the caller gets
        // the count so far.
        if (n <= 0)
            break;
        done += size_t(n);
    }
    return done;
}

bool LFormatWriteFully(int fd, const void* data, size_t count)
{
    if (fd < 0)
        return false;
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < count) {
        const ssize_t n = write(fd, bytes + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

std::uint32_t LFormatFilePosition32(int fd)
{
    if (fd < 0)
        return 0;
    const off_t position = lseek(fd, 0, SEEK_CUR);
    return position < 0 || position >= kFourGiB ? 0 : std::uint32_t(position);
}

std::uint32_t LFormatFileSize32(int fd)
{
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_size < 0 || st.st_size >= kFourGiB)
        return 0;
    return std::uint32_t(st.st_size);
}

std::uint64_t LFormatFileSize(int fd)
{
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_size < 0)
        return 0;
    return std::uint64_t(st.st_size);
}

std::int64_t LFormatDataFrames(int fd, std::uint32_t dataOffset, std::uint32_t storedBytes, std::uint32_t frameBytes)
{
    if (frameBytes == 0)
        return 0;
    const std::uint64_t size = LFormatFileSize(fd);
    // The comparison keeps an offset past the end from wrapping the unsigned difference.
    const std::uint64_t present = size > dataOffset ? size - dataOffset : 0;
    // With 1001 bytes present and 4-byte frames, an unknown size gives 250 frames, while a stored
    // size of 2000 gives min(500, 251) = 251.
    std::uint64_t frames = present / frameBytes;  // a file still being written: its whole frames
    if (storedBytes < kFirstUnknownDataBytes) {
        // A stored size is a claim: a file cut short holds only what is there
        // (its partial last frame too), and reading on would invent silence up
        // to the claimed length.
        frames = storedBytes <= present ? storedBytes / frameBytes
                                        : std::min<std::uint64_t>(storedBytes / frameBytes,
                                                                  (present + frameBytes - 1) / frameBytes);
    }
    return std::int64_t(std::min<std::uint64_t>(frames, std::uint64_t(kLargestEndFrame)));
}

bool LFormatSeekTo(int fd, off_t position)
{
    return fd >= 0 && position >= 0 && lseek(fd, position, SEEK_SET) == position;
}
