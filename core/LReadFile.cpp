#include "LReadFile.h"

#include "LFileOpen.h"

#include <cerrno>
#include <unistd.h>

namespace {

// One byte: 1 read, 0 end of file, -1 error.
int ReadByte(int fd, char* c)
{
    for (;;) {
        ssize_t n = read(fd, c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        return n > 0 ? 1 : (n == 0 ? 0 : -1);
    }
}

} // namespace

bool LReadFileRef::ReadLine(char* buffer, size_t size)
{
    if (size == 0)
        return false;
    size_t length = 0;
    bool any = false;
    char c;
    while (ReadByte(m_fd, &c) == 1) {
        any = true;
        if (c == '\r' || c == '\n') {
            char next;
            int got = ReadByte(m_fd, &next);
            bool pair = got == 1 && (next == '\r' || next == '\n') && next != c;
            if (got == 1 && !pair)
                lseek(m_fd, -1, SEEK_CUR);
            buffer[length] = '\0';
            return true;
        }
        if (length + 1 < size)
            buffer[length++] = c;
    }
    buffer[length] = '\0';
    return any;
}

size_t LReadFileRef::Read(void* buffer, size_t count)
{
    char* bytes = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < count) {
        ssize_t n = read(m_fd, bytes + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    return done;
}

bool LReadFile::Open(const char* path)
{
    Close();
    m_fd = LOpenFileForReading(path);
    return m_fd >= 0;
}

bool LReadFile::OpenShared(const char* path, unsigned timeoutMs)
{
    Close();
    m_fd = timeoutMs == 0 ? LOpenFileForReadingShared(path) : LOpenFileForReadingSharedTimed(path, timeoutMs);
    return m_fd >= 0;
}

void LReadFile::Close()
{
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
}
