#pragma once

#include "LThread.h"

// Wakes a player's feeder each time the device callback has consumed a level
// interval (about 1/30 s), asks for a progress report and hands the real-time
// priority to the feeder when the ring has stopped filling up.
template <class Owner>
class LSoundPlayerDoneHandlerThread : public LThread {
public:
    explicit LSoundPlayerDoneHandlerThread(Owner* owner)
        : LThread("LSoundPlayerDoneHandlerThread<T>"), owner(owner)
    {
    }
    ~LSoundPlayerDoneHandlerThread() override { StopThreadAndWait(); }

protected:
    void ThreadFunction() override { owner->RunDoneHandler(*this); }

private:
    Owner* owner;
};
