#pragma once
// A lock file beside a data file ("Temp1.wav" is guarded by "Temp1.lck"),
// held with an exclusive BSD lock for as long as this object holds it.
// Releasing deletes the lock file.

#include "LFile.h"

class LLockFile
{
public:
    enum class Result {
        Held,   // the lock is ours
        Busy,   // another process holds it: try another name
        Failed, // no lock file could be made (for example a read-only folder)
    };

    LLockFile() = default;
    LLockFile(const LLockFile&) = delete;
    LLockFile& operator=(const LLockFile&) = delete;
    ~LLockFile() { Release(); }

    // Releases any lock held, then locks path's ".lck" companion.
    Result Lock(const char* path);
    void Release();
    bool IsHeld() const { return m_fd >= 0; }
    const char* LockPath() const { return m_path; }

private:
    int m_fd = -1;
    char m_path[kMaxPathBytes] = {};
};
