/*
 * Opens files and locks them in one step, returning a descriptor or -1 with errno from the call
 * that failed. The locking functions pass their new descriptor through LockOrClose, so a failed
 * lock leaves none open.
 */
#include "LFileOpen.h"

#include "LFile.h"
#include "LFlockTimed.h"
#include "RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Locks fd or closes it, keeping the lock's errno.
int LockOrClose(int fd, int operation, unsigned timeoutMs)
{
    // The caller's open has failed and its errno still stands.
    if (fd < 0)
        return -1;
    // A timeout of 0 means a single try.
    int result = timeoutMs == 0 ? flock(fd, operation | LOCK_NB) : flocktimed(fd, operation | LOCK_NB, timeoutMs);
    if (result != 0) {
        int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

} // namespace

int LOpenFileForReading(const char* path)
{
    return platform::OpenRegularFileForReading(path);
}

int LOpenFileForReadingShared(const char* path)
{
    // O_NONBLOCK keeps open from waiting for a writer when path is a pipe.
    return LockOrClose(open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC), LOCK_SH, 0);
}

int LOpenFileForReadingSharedTimed(const char* path, unsigned timeoutMs)
{
    return LockOrClose(open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC), LOCK_SH, timeoutMs);
}

int LOpenFileForWriting(const char* path)
{
    int fd = LockOrClose(open(path, O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, kFileMode), LOCK_EX, 0);
    struct stat st;
    // Devices and pipes have nothing to truncate.
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0) {
        // close may overwrite errno, so ftruncate's is saved first.
        int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

int LOpenFileForUpdate(const char* path, unsigned timeoutMs)
{
    return LockOrClose(open(path, O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, kFileMode), LOCK_EX, timeoutMs);
}
