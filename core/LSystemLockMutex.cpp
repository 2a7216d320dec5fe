#include "LSystemLockMutex.h"

#include "LPrivateRuntimeFolder.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

static constexpr int32_t kKeySeed = 11223;
static constexpr mode_t kLockFileMode = 0600;

int32_t LSystemLockMutex::KeyFromName(const char* name)
{
    uint32_t key = uint32_t(kKeySeed); // wraps like the 32-bit arithmetic it stands for
    for (const char* p = name; *p; ++p)
        key = key * 32u + uint32_t(int32_t(static_cast<signed char>(*p)));
    return key == 0 ? 1 : int32_t(key);
}

LSystemLockMutex::LSystemLockMutex(const char* name)
    : m_key(KeyFromName(name ? name : ""))
{
    // The file is named after the key, so no name can reach outside the folder.
    char folder[kPrivateRuntimeFolderBytes];
    if (!LGetPrivateRuntimeFolder(folder))
        return;
    char path[kPrivateRuntimeFolderBytes + 32];
    snprintf(path, sizeof path, "%s/lock-%08x", folder, unsigned(m_key));
    m_descriptor = open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kLockFileMode);
}

LSystemLockMutex::~LSystemLockMutex()
{
    if (m_descriptor < 0)
        return;
    // The lock file stays: removing it would let a newcomer lock a fresh file
    // while a waiter still holds the old one.
    if (m_locked)
        flock(m_descriptor, LOCK_UN);
    close(m_descriptor);
}

void LSystemLockMutex::LockForever()
{
    if (m_descriptor < 0 || m_locked)
        return;
    int result;
    do {
        result = flock(m_descriptor, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    m_locked = result == 0;
}
