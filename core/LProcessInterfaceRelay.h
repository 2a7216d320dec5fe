#pragma once
// A job interface that passes every call on to another one: a wrapper that
// changes one kind of report derives from it and overrides only that.

#include "LProcessInterface.h"

class LProcessInterfaceRelay : public LProcessInterface {
public:
    explicit LProcessInterfaceRelay(LProcessInterface& inner) : inner(inner) { }

    bool IsToStop() override { return inner.IsToStop(); }
    int ProcessWait(unsigned ms) override { return inner.ProcessWait(ms); }
    int ProcessWaitSignal(LSignalObjectRef ref, unsigned ms) override { return inner.ProcessWaitSignal(ref, ms); }
    int ProcessWaitSignalObjectGroup(LSignalObjectGroup& group, unsigned ms) override
    {
        return inner.ProcessWaitSignalObjectGroup(group, ms);
    }
    void SetError(const char* text) override { inner.SetError(text); }
    void SetStatus(const char* text, int line) override { inner.SetStatus(text, line); }
    void SetProgress(double fraction) override { inner.SetProgress(fraction); }
    void SetProgressIndeterminateOn() override { inner.SetProgressIndeterminateOn(); }
    void SetProgressIndeterminateOff() override { inner.SetProgressIndeterminateOff(); }

protected:
    LProcessInterface& inner;
};
