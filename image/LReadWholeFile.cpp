/*
 * Opens the file, takes its size from fstat, allocates a block of that size and fills it with
 * repeated reads, since one read may return fewer bytes than asked for.
 */
#include "LReadWholeFile.h"
#include "LFileOpen.h"

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

bool LReadWholeFile(const char* path, std::unique_ptr<uint8_t[]>& block, uint64_t& size)
{
    const int fd = LOpenFileForReading(path);
    if (fd < 0)
        return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (ok) {
        size = uint64_t(info.st_size);
        block.reset(new (std::nothrow) uint8_t[size > 0 ? size : 1]);
        ok = block != nullptr;
    }
    for (uint64_t done = 0; ok && done < size;) {
        const ssize_t n = ::read(fd, block.get() + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A return of 0 before size bytes have arrived means the file ended early, which counts as
        // failure too.
        if (n <= 0)
            ok = false;
        else
            done += uint64_t(n);
    }
    ::close(fd);
    return ok;
}
