// A recursive pthread mutex, the lock every shared structure of the program
// uses for its short critical sections.
#pragma once

#include <pthread.h>

class LRecursiveMutex {
public:
    // Plain, or with priority inheritance (kPriorityInheriting): a real-time
    // thread waiting for it lends its priority to the thread that holds it.
    enum Protocol { kPlain, kPriorityInheriting };
    explicit LRecursiveMutex(Protocol protocol = kPlain);
    ~LRecursiveMutex();
    LRecursiveMutex(const LRecursiveMutex&) = delete;
    LRecursiveMutex& operator=(const LRecursiveMutex&) = delete;

    void Lock();
    void Unlock();
    bool TryLock();

private:
    pthread_mutex_t m_mutex;
};

// Holds a recursive mutex for the life of a scope.
class LRecursiveMutexLocker {
public:
    explicit LRecursiveMutexLocker(LRecursiveMutex& mutex) : m_mutex(mutex) { m_mutex.Lock(); }
    ~LRecursiveMutexLocker() { m_mutex.Unlock(); }
    LRecursiveMutexLocker(const LRecursiveMutexLocker&) = delete;
    LRecursiveMutexLocker& operator=(const LRecursiveMutexLocker&) = delete;

private:
    LRecursiveMutex& m_mutex;
};
