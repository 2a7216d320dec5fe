#pragma once
// What the main window's deck controls (MainDialogDeckTransport.cpp,
// MainDialogDeckCues.cpp) reach beyond the console,
// for an owner (or a test) to plug in: the clock of the automatic crossfade
// and where a saved loop becomes a sound clip; and what they keep.

#include <cstdint>

class DJStereoPanDialog;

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

struct MainDeckControlsState {
    // Not owned; null gives the defaults (the steady clock, the console's
    // clip list, no pan editor).
    MainDeckClock* clock = nullptr;
    MainDeckClipTarget* clipTarget = nullptr;
    DJStereoPanDialog* panDialog = nullptr;
};
