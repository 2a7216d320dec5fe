// Scratching: the hand's moves, queued for the scratch stage of the chain.
#include "DJDeck.h"

#include <algorithm>
#include <ctime>

namespace {
constexpr unsigned kInitialStepMs = 7;
constexpr unsigned kLongestMoveMs = 100;

// Main thread only, like every scratch move.
unsigned gScratchStepMs = kInitialStepMs;

// A clock that never jumps with the wall clock, in milliseconds.
unsigned NowMilliseconds()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return unsigned(now.tv_sec) * 1000u + unsigned(now.tv_nsec / 1000000);
}
}  // namespace

unsigned DJDeck::GetScratchStepMs()
{
    return gScratchStepMs;
}

void DJDeck::ResetScratchStepMs()
{
    gScratchStepMs = kInitialStepMs;
}

void DJDeck::ScratchStart(int p)
{
    ScratchStartAt(p, NowMilliseconds());
}

void DJDeck::ScratchStartAt(int p, unsigned nowMs)
{
    scratchStartPosition = p;
    scratching = true;
    wasPlayingAtScratch = state == kPlaying;
    levelRing.scratching = true;
    lastScratchMoveMs = nowMs;
}

void DJDeck::ScratchToPosition(int target)
{
    ScratchToPositionAt(target, NowMilliseconds());
}

void DJDeck::ScratchToPositionAt(int target, unsigned nowMs)
{
    const unsigned last = lastScratchMoveMs;
    unsigned duration;
    if (nowMs == last) {
        duration = gScratchStepMs;
        nowMs += duration;
    } else if (int(nowMs - last) < 0) {
        // Moves were stamped ahead of the clock: spread them by a shrinking step.
        gScratchStepMs = std::max(1u, gScratchStepMs - 1);
        duration = gScratchStepMs;
        nowMs += duration;
    } else {
        duration = std::min(nowMs - last, kLongestMoveMs);
    }
    scratchMoves.AddTransition(target, duration);
    lastScratchMoveMs = nowMs;
    currentPosition = target;
}

void DJDeck::ScratchEnd()
{
    scratching = false;
    scratchMoves.Clear();
    levelRing.scratching = false;
}

void DJDeck::ScratchRestart(int p)
{
    scratchStartPosition = p;
    scratchMoves.Clear();
}
