#include "LLockFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kLockFileExtension = ".lck";
// A holder may delete the lock file between our open and our lock; retrying
// a few times settles on the file that is really there.
constexpr int kLockAttempts = 8;

bool StillNamesSameFile(int fd, const char* path)
{
    struct stat opened, named;
    return fstat(fd, &opened) == 0 && stat(path, &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

} // namespace

LLockFile::Result LLockFile::Lock(const char* path)
{
    Release();
    LFile::_ApplyNewFileExtension(m_path, path, kLockFileExtension);
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        int fd = open(m_path, O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW, kFileMode);
        if (fd < 0) {
            m_path[0] = '\0';
            return Result::Failed;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            int error = errno;
            close(fd);
            m_path[0] = '\0';
            return error == EWOULDBLOCK ? Result::Busy : Result::Failed;
        }
        if (StillNamesSameFile(fd, m_path)) {
            if (ftruncate(fd, 0) != 0) {
                // An empty lock file is a convention, not a need.
            }
            m_fd = fd;
            return Result::Held;
        }
        close(fd);
    }
    m_path[0] = '\0';
    return Result::Failed;
}

void LLockFile::Release()
{
    if (m_fd >= 0) {
        // Deleted while still locked, so nobody can lock the old file after us.
        unlink(m_path);
        close(m_fd);
        m_fd = -1;
    }
    m_path[0] = '\0';
}
