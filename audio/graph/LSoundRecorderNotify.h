#pragma once

#include "LDBMultiChannel.h"
#include "LSoundTime.h"

// What a recorder reports on the main thread. Every slot does nothing by
// default.
class LSoundRecorderNotify {
public:
    virtual ~LSoundRecorderNotify() = default;

    virtual void srntfRecord(long) {} // now writing into the sink
    virtual void srntfWait(long) {}   // now waiting for sound
    virtual void srntfStop(long) {}   // stopped; the sink is closed
    virtual void srntfTime(LSoundTime, long) {} // recorded length
    virtual void srntfLevel(const LDBMultiChannel<LdB<signed char>>&, long) {} // input peaks per channel
    // The input device stopped delivering audio (silent driver, device
    // unplugged): recording has ended and the sink is closed. srntfStop follows.
    virtual void srntfInputLost(long) {}
};
