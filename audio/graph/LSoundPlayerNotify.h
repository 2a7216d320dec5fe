#pragma once

#include "LDBMultiChannel.h"
#include "LSoundTime.h"

// What a player reports to its owner on the main thread. Every operation does
// nothing by default; `value` is the tag the owner gave the player, so one
// receiver can tell several players apart.
class LSoundPlayerNotify {
public:
    virtual ~LSoundPlayerNotify() = default;
    virtual void spntfPlay(long /*value*/) {}
    virtual void spntfStop(long /*value*/) {}
    virtual void spntfCue(long /*value*/) {}
    virtual void spntfPause(long /*value*/) {}
    // The position in milliseconds of the source.
    virtual void spntfTime(LSoundTime /*time*/, long /*value*/) {}
    virtual void spntfLevel(const LDBMultiChannel<LdB<signed char>>& /*levels*/, long /*value*/) {}
};
