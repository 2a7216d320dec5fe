/*
 * Wraps a pthread mutex that its holder may lock again; each Lock, or TryLock that returned true,
 * needs its own Unlock from the same thread.
 */
#include "LRecursiveMutex.h"

LRecursiveMutex::LRecursiveMutex(Protocol protocol)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    if (protocol == kPriorityInheriting)
        pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
    // Where the protocol is not supported the mutex is a plain recursive one.
    if (pthread_mutex_init(&m_mutex, &attributes) != 0) {
        // The attributes still carry the recursive type here, so the second attempt gives up only
        // the priority inheritance.
        pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_NONE);
        pthread_mutex_init(&m_mutex, &attributes);
    }
    pthread_mutexattr_destroy(&attributes);
}

LRecursiveMutex::~LRecursiveMutex()
{
    pthread_mutex_destroy(&m_mutex);
}

void LRecursiveMutex::Lock()
{
    pthread_mutex_lock(&m_mutex);
}

void LRecursiveMutex::Unlock()
{
    pthread_mutex_unlock(&m_mutex);
}

bool LRecursiveMutex::TryLock()
{
    return pthread_mutex_trylock(&m_mutex) == 0;
}
