#include "RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

const char* Kind(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a pipe";
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISSOCK(mode))
        return "a socket";
    return "a device";
}

std::string Text(const char* path, mode_t mode)
{
    return std::string("\"") + path + "\" is " + Kind(mode) + ", not a regular file";
}

} // namespace

int OpenRegularFileForReading(const char* path, std::string* why)
{
    if (!path) {
        errno = EINVAL;
        return -1;
    }
    // O_NONBLOCK: a pipe with no writer opens at once instead of waiting for
    // one; its type is then seen and it is closed unread.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = S_ISDIR(info.st_mode) ? EISDIR : ENXIO;
        if (why)
            *why = Text(path, info.st_mode);
        close(fd);
        errno = error;
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

std::string NotRegularFileText(const char* path)
{
    struct stat info {};
    if (!path || stat(path, &info) != 0 || S_ISREG(info.st_mode))
        return std::string();
    return Text(path, info.st_mode);
}

} // namespace platform
