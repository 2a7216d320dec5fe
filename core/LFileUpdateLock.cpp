/*
 * Retries a busy lock at short intervals until it is held, fails outright or the time limit
 * passes.
 */
#include "LFileUpdateLock.h"

#include <chrono>
#include <thread>

namespace {

constexpr auto kRetryInterval = std::chrono::milliseconds(2);

}  // namespace

bool LFileUpdateLock::Lock(const char* path, unsigned timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        switch (m_lock.Lock(path)) {
        case LLockFile::Result::Held:
            return true;
        case LLockFile::Result::Failed:
            return false;
        case LLockFile::Result::Busy:
            break;
        }
        // Checked after the attempt, so a timeout of 0 still tries once.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(kRetryInterval);
    }
}
