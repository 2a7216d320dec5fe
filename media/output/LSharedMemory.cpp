/*
 * Makes the temporary file, gives it its size and maps it, and sends each failure to Close, which
 * undoes just the steps that were done.
 */
#include "LSharedMemory.h"

#include <sys/mman.h>
#include <unistd.h>

bool LSharedMemorySetFileSize(int fd, unsigned long size)
{
    return size > 0 && ftruncate(fd, static_cast<off_t>(size)) == 0;
}

LSharedMemory::LSharedMemory(unsigned long size)
{
    m_fd = LFile::CreateUniqueTempFile(m_path, "shmfXXXXXX", ".bin.tmp");
    // The size must be set before the mapping is used: touching a mapped page beyond the end of
    // the file raises SIGBUS.
    if (m_fd < 0 || !LSharedMemorySetFileSize(m_fd, size)) {
        Close();
        return;
    }
    void* address = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
    if (address == MAP_FAILED) {
        Close();
        return;
    }
    m_address = static_cast<unsigned char*>(address);
    m_size = size;
}

void LSharedMemory::Close()
{
    if (m_address)
        munmap(m_address, m_size);
    if (m_fd >= 0)
        close(m_fd);
    if (m_path[0])
        unlink(m_path);
    m_fd = -1;
    m_address = nullptr;
    m_size = 0;
    m_path[0] = 0;
}
