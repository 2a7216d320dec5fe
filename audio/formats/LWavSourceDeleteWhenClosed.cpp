/*
 * Forwards playback to a wrapped source and, when destroyed, closes it and unlinks its file.
 */
#include "LWavSourceDeleteWhenClosed.h"

#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

LWavSourceDeleteWhenClosed::LWavSourceDeleteWhenClosed(const LSoundSource& inner, const char* filePath)
    : LSoundSourceBase(inner.GetSampleRate(), inner.GetChannels(), kDefaultPeakCeiling), source(inner)
{
    status = inner.GetStatus();
    // A path cut short could name another file: such a file is kept instead.
    path[0] = 0;
    if (std::strlen(filePath) < sizeof path)
        std::strcpy(path, filePath);
    // A failed open or lock leaves -1, and playback goes on without the lock.
    lockDescriptor = open(filePath, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (lockDescriptor >= 0 && flock(lockDescriptor, LOCK_SH | LOCK_NB) != 0) {
        close(lockDescriptor);
        lockDescriptor = -1;
    }
}

LWavSourceDeleteWhenClosed::~LWavSourceDeleteWhenClosed()
{
    source.Close();
    if (path[0])
        unlink(path);
    // Released last, so the lock is held until the name is gone.
    if (lockDescriptor >= 0)
        close(lockDescriptor);
}
