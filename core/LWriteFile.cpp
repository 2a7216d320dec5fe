/*
 * Writes whole buffers to a file descriptor and manages the descriptor's lifetime in the owning
 * class. Opening first closes the file held before, so a failed open leaves none open.
 */
#include "LWriteFile.h"

#include "LFileOpen.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

bool LWriteFileRef::WriteString(const char* text)
{
    return Write(text, strlen(text));
}

bool LWriteFileRef::Write(const void* data, size_t size)
{
    if (size == 0)
        return true;
    if (m_fd < 0)
        return false;
    const char* bytes = static_cast<const char*>(data);
    // write may take only part of the data: if 60 of 100 bytes go out, the next turn sends the
    // other 40. An interrupted call is repeated; after any other failure the earlier bytes stay
    // written.
    while (size > 0) {
        ssize_t n = write(m_fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= size_t(n);
    }
    return true;
}

bool LWriteFile::Open(const char* path)
{
    Close();
    m_fd = LOpenFileForWriting(path);
    return m_fd >= 0;
}

bool LWriteFile::OpenUpdate(const char* path, unsigned timeoutMs)
{
    Close();
    m_fd = LOpenFileForUpdate(path, timeoutMs);
    return m_fd >= 0;
}

void LWriteFile::Close()
{
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
}
