// The event pump's handler for a wait that only its signal or its time limit
// ends (the waits of alert and file-dialog loops).
#pragma once

#include "LProcessEventsHandler.h"

class LProcessEventsHandlerNeverStop : public LProcessEventsHandler {
public:
    explicit LProcessEventsHandlerNeverStop(LProcessInterface* job = nullptr) : LProcessEventsHandler(job) { }
    bool IsProcessEventHandlerToStop() const override;
};
