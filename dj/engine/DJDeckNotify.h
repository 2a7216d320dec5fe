#pragma once
// What a deck tells its listeners (the console first, then the deck panel).
// Every operation has a default, so a listener overrides only what it needs.

#include "LDBMultiChannel.h"
#include "LSoundTime.h"

class DJDeck;

class DJDeckNotify {
public:
    // Asked once per listener when the deck starts; false makes it stop again.
    virtual bool djDeckNtfPlay(DJDeck&) { return true; }
    virtual void djDeckNtfStop(DJDeck&) {}
    // The levels heard at the time of the last time report.
    virtual void djDeckNtfLevel(const LDBMultiChannel<LdB<signed char>>&) {}
    virtual void djDeckNtfVolume(DJDeck&) {}
    // The listener may change the time; later listeners see the change.
    virtual void djDeckNtfTime(LSoundTime&) {}
    // The deck's effects changed: its chain must be rebuilt.
    virtual void djDeckNtfFX(DJDeck&) {}
    virtual void djDeckNtfBeats() {}
    virtual void djDeckNtfHeadphone(DJDeck&, bool) {}
    virtual void djDeckNtfBeatLoop(DJDeck&) {}
    // Kept for listeners that want them; the deck itself never sends these two.
    virtual int djDeckNtfCuePlay(DJDeck&, int) { return 1; }
    virtual void djDeckNtfFreeLoop(DJDeck&) {}

protected:
    // Listeners are never deleted through this interface.
    ~DJDeckNotify() = default;
};
