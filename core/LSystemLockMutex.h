// A named lock shared by every process of the user, held for the life of a
// scope; two processes never install the same component at once. It is an
// exclusive flock() on a file in the private runtime folder, so the kernel
// gives it back when a holder dies. When no lock file can be opened the lock
// does nothing and the work runs unguarded.
#pragma once

#include <cstdint>

class LSystemLockMutex {
public:
    explicit LSystemLockMutex(const char* name);
    ~LSystemLockMutex(); // releases the lock
    LSystemLockMutex(const LSystemLockMutex&) = delete;
    LSystemLockMutex& operator=(const LSystemLockMutex&) = delete;

    // Waits as long as it takes for the lock.
    void LockForever();

    // The key of a name: names with the same key share one lock.
    static int32_t KeyFromName(const char* name);

    bool IsUsable() const { return m_descriptor >= 0; }

private:
    int32_t m_key;
    int m_descriptor = -1;
    bool m_locked = false;
};
