// The job interface of work that nobody watches (settings files, playlists,
// images): it never asks to stop, waits without looking at anything else and
// ignores every report.
#pragma once

#include "LProcessInterface.h"

class LProcessInterfaceVoid : public LProcessInterface {
public:
    bool IsToStop() override { return false; }
    int ProcessWait(unsigned ms) override;                       // sleeps, returns 0
    int ProcessWaitSignal(LSignalObjectRef ref, unsigned ms) override;  // 0 or 2
    int ProcessWaitSignalObjectGroup(LSignalObjectGroup& group, unsigned ms) override;
};
