// The lock held over one read-modify-write of a file that every write
// replaces by a rename (settings files, records). A lock on the file itself
// would stay with the replaced copy, so it lives on a companion file (".lck"
// beside it) that LLockFile manages; this waits for it within a time limit
// instead of giving up at once.
#pragma once

#include "LLockFile.h"

class LFileUpdateLock {
public:
    // How long a settings writer waits for another process's write to finish.
    static constexpr unsigned kWaitMs = 3000;

    LFileUpdateLock() = default;
    LFileUpdateLock(const LFileUpdateLock&) = delete;
    LFileUpdateLock& operator=(const LFileUpdateLock&) = delete;

    // Locks path's companion within timeoutMs; false when another process
    // held it all that time or no lock file could be made.
    bool Lock(const char* path) { return Lock(path, s_waitMs); }
    bool Lock(const char* path, unsigned timeoutMs);
    void Release() { m_lock.Release(); }
    bool IsHeld() const { return m_lock.IsHeld(); }

    // Tests shorten the wait of the one-argument Lock.
    static void SetWaitMs(unsigned waitMs) { s_waitMs = waitMs; }

private:
    static inline unsigned s_waitMs = kWaitMs;
    LLockFile m_lock;
};
