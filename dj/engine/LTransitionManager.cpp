/*
 * Keeps moves in a ring where the write slot is derived from head and count.
 */
#include "LTransitionManager.h"

void LTransitionManager::AddTransition(int target, unsigned durationMs)
{
    if (count == kCapacity) {
        LTransition& newest = moves[(head + count - 1) % kCapacity];
        newest.target = target;
        newest.durationMs += durationMs;
        return;
    }
    LTransition& move = moves[(head + count) % kCapacity];
    move.target = target;
    move.durationMs = durationMs;
    ++count;
}

void LTransitionManager::DeleteTransition()
{
    if (!count)
        return;
    // Stepping head past the last slot wraps to 0: 1023 is followed by 0.
    head = (head + 1) % kCapacity;
    --count;
}
