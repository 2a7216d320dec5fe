// A job interface that hands the stop test, the waits and errors to an inner
// interface it does not own; subclasses decide what happens to status and
// progress (by default nothing).
#pragma once

#include "LProcessInterface.h"

class LProcessInterfaceNested : public LProcessInterface {
public:
    explicit LProcessInterfaceNested(LProcessInterface& inner) : m_inner(&inner) { }

    bool IsToStop() override;
    int ProcessWait(unsigned ms) override;
    int ProcessWaitSignal(LSignalObjectRef ref, unsigned ms) override;
    int ProcessWaitSignalObjectGroup(LSignalObjectGroup& group, unsigned ms) override;
    void SetError(const char* text) override;

protected:
    LProcessInterface* m_inner;
};
