#include "LFormatFileIO.h"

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
        const ssize_t n = read(fd, bytes + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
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

bool LFormatSeekTo(int fd, off_t position)
{
    return fd >= 0 && position >= 0 && lseek(fd, position, SEEK_SET) == position;
}
