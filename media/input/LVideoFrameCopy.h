#pragma once
// Whole-frame copies for sources that keep frames between reads.

#include "LVideoFrame.h"

// Gives `target` the code, size, orientation and resolution of `source`,
// copies the pixels into a heap store (the target's own is reused when it is
// large enough) and copies the time and the auxiliary value. False when the
// target is not valid afterwards: the source was not, or no store could be
// allocated.
bool LVideoFrameCopy(LVideoFrame& target, const LVideoFrame& source);

// A frame a source keeps between reads. Emptying it keeps the store, so a
// source that empties and refills its frames does not touch the heap while
// the frame size stays the same.
struct LVideoHeldFrame {
    LVideoFrame frame;
    bool present = false;

    bool Take(const LVideoFrame& source) { return present = LVideoFrameCopy(frame, source); }
    void Empty() { present = false; }
};
