#include "LReadFileBuffered.h"

#include "LFileOpen.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

ssize_t ReadOnce(int fd, void* buffer, size_t count)
{
    for (;;) {
        ssize_t n = read(fd, buffer, count);
        if (n < 0 && errno == EINTR)
            continue;
        return n;
    }
}

} // namespace

bool LReadFileBuffered::Open(const char* path)
{
    Close();
    m_fd = LOpenFileForReading(path);
    return m_fd >= 0;
}

bool LReadFileBuffered::OpenShared(const char* path, unsigned timeoutMs)
{
    Close();
    m_fd = timeoutMs == 0 ? LOpenFileForReadingShared(path) : LOpenFileForReadingSharedTimed(path, timeoutMs);
    return m_fd >= 0;
}

void LReadFileBuffered::Attach(int descriptor)
{
    Close();
    m_fd = descriptor;
}

void LReadFileBuffered::Close()
{
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    m_position = m_end = 0;
}

size_t LReadFileBuffered::Read(void* buffer, size_t count)
{
    unsigned char* out = static_cast<unsigned char*>(buffer);
    size_t delivered = 0;
    while (delivered < count) {
        size_t wanted = count - delivered;
        if (Unread() == 0) {
            if (wanted > kReadDirectThresholdBytes) {
                ssize_t n = ReadOnce(m_fd, out + delivered, wanted);
                return delivered + (n > 0 ? size_t(n) : 0);
            }
            ssize_t n = ReadOnce(m_fd, m_buffer, kReadBufferBytes);
            if (n <= 0)
                break;
            m_position = 0;
            m_end = size_t(n);
        }
        size_t take = std::min(wanted, Unread());
        memcpy(out + delivered, m_buffer + m_position, take);
        m_position += take;
        delivered += take;
    }
    return delivered;
}

int64_t LReadFileBuffered::Tell64() const
{
    off_t offset = m_fd >= 0 ? lseek(m_fd, 0, SEEK_CUR) : -1;
    if (offset < 0)
        offset = 0;
    return int64_t(offset) - int64_t(Unread());
}

bool LReadFileBuffered::SeekOffset64(int64_t offset)
{
    off_t result = lseek(m_fd, off_t(offset - int64_t(Unread())), SEEK_CUR);
    m_position = m_end = 0;
    return result >= 0;
}

bool LReadFileBuffered::Seek64(int64_t position)
{
    off_t result = lseek(m_fd, off_t(position), SEEK_SET);
    m_position = m_end = 0;
    return result >= 0;
}
