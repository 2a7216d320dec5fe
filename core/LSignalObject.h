// The owning form of a signal object: creates its pipe, both ends
// non-blocking and close-on-exec, and closes them when destroyed. Hand
// LSignalObjectRef copies to whoever sets or waits on it.
#pragma once

#include "LSignalObjectRef.h"

class LSignalObject : public LSignalObjectRef {
public:
    LSignalObject();  // a pipe that cannot be made leaves the object unusable
    ~LSignalObject();
    LSignalObject(const LSignalObject&) = delete;
    LSignalObject& operator=(const LSignalObject&) = delete;
};
