#include "LRecursiveMutex.h"

LRecursiveMutex::LRecursiveMutex()
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_mutex, &attributes);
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
