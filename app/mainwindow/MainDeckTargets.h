#pragma once
// What the main window's deck controls reach beyond the console, for an
// owner (or a test) to plug in: the clock of the automatic crossfade and
// where a saved loop becomes a sound clip.

#include <cstdint>

// The clock of the automatic crossfade: monotonic milliseconds.
class MainDeckClock {
public:
    virtual ~MainDeckClock() = default;
    virtual int64_t NowMs() = 0;
};

// Where a saved loop becomes a sound clip (the sample list's AddClip);
// without one the console's clip list takes it.
class MainDeckClipTarget {
public:
    virtual ~MainDeckClipTarget() = default;
    virtual bool AddClip(const char* path) = 0;
};
