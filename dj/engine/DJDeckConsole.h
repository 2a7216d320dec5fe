#pragma once
#include "DJDeckPosition.h"

// What a deck asks of the console that owns it. The console implements it; a
// deck keeps a reference and never owns it.

class DJDeckConsole {
public:
    // Frames queued in the output and not heard yet; with withHeadphoneSplit
    // true, a second device's split ring adds what waits in it.
    virtual int GetLag(bool withHeadphoneSplit) = 0;
    // True when the headphone (cue) output can be used.
    virtual bool CheckHeadphones() = 0;
    // Frames the deck's chain has delivered that the mix has still to take
    // again (a replay after a change of gains or of another input): its chain
    // stands that far ahead of what the output queues. The caller holds the
    // player lock.
    virtual int GetFramesAheadOfMix(DJDeckPosition) { return 0; }
    // The place the deck is heard now, read without the player lock; -1 when
    // the console cannot tell (the deck then asks GetLag under the lock).
    virtual int GetHeardPosition(DJDeckPosition) const { return -1; }

protected:
    ~DJDeckConsole() = default;
};
