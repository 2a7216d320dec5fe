#pragma once

#include "LSoundSinkBase.h"

// The node behind a failed or closed sink handle: 44100 Hz, mono, in error; drops
// everything without counting it.
class LSoundSinkError : public LSoundSinkBase {
public:
    LSoundSinkError();

    int Write(const int* buffer, int frames) override;
};
