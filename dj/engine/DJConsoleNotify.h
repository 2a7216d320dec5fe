#pragma once
// What the console tells its one listener (the main window). Every operation
// has a default that does nothing.

#include "LDBMultiChannel.h"
#include "LdB.h"
#include "DJDeckPosition.h"

#include <cstdint>

class DJDeck;

// The xruns of the output devices: times a device ran out of audio
// (underruns) or dropped audio (overruns), counted since it was opened.
struct DJConsoleXruns {
    uint64_t mainUnderruns = 0;
    uint64_t mainOverruns = 0;
    uint64_t headphoneUnderruns = 0;
    uint64_t headphoneOverruns = 0;
    bool operator==(const DJConsoleXruns&) const = default;
};

class DJConsoleNotify {
public:
    // A player's levels: position 6 for the master output, 9 for the microphone.
    virtual void djcntfLevel(const LDBMultiChannel<LdB<signed char>>&, DJDeckPosition) {}
    // A deck stopped, or the main player stopped.
    virtual void djcntfStop() {}
    // The main player reported a new time.
    virtual void djcntfTime() {}
    // The console changed a deck's rate (also a slave following its master).
    virtual void djcntfDeckPitchUpdate(DJDeck&) {}
    // A deck stopped being a sync slave as a side effect of a pitch change.
    virtual void djcntfFreeSlave(DJDeck&) {}
    // A sound clip reached its end by itself.
    virtual void djcntfSoundClipStop(unsigned long) {}
    // A recording of the master mix could not start; the message says why and
    // names the file (it is valid during the call only).
    virtual void djcntfRecordingFailed(const char* /*message*/) {}
    // An output device reported new xruns; the counts are the totals.
    virtual void djcntfXruns(const DJConsoleXruns&) {}
    // Audio of the running recording was lost: the file could not be written as
    // fast as the mix played for longer than the recorder can hold. seconds is
    // the total lost so far; sent as soon as more is lost, and at the end.
    virtual void djcntfRecordingLost(double /*seconds*/) {}

protected:
    ~DJConsoleNotify() = default;
};
