#pragma once
// The interface of an open that runs inside a job, on any thread: every
// operation goes to the job's own interface. With the interactive flag set
// the open may show the raw settings dialog over the window.

#include "LProcessInterface.h"

class LGenSourceOpenInterfaceProcess : public LProcessInterface {
public:
    explicit LGenSourceOpenInterfaceProcess(LProcessInterface& job, bool interactive = false, void* window = nullptr)
        : m_job(job), m_interactive(interactive), m_window(window)
    {
    }

    bool IsToStop() override { return m_job.IsToStop(); }
    int ProcessWait(unsigned ms) override { return m_job.ProcessWait(ms); }
    int ProcessWaitSignal(LSignalObjectRef ref, unsigned ms) override { return m_job.ProcessWaitSignal(ref, ms); }
    int ProcessWaitSignalObjectGroup(LSignalObjectGroup& group, unsigned ms) override
    {
        return m_job.ProcessWaitSignalObjectGroup(group, ms);
    }
    void SetError(const char* text) override { m_job.SetError(text); }
    void SetStatus(const char* text, int line) override { m_job.SetStatus(text, line); }
    void SetProgress(double fraction) override { m_job.SetProgress(fraction); }
    void SetProgressIndeterminateOn() override { m_job.SetProgressIndeterminateOn(); }
    void SetProgressIndeterminateOff() override { m_job.SetProgressIndeterminateOff(); }

    LProcessInterface& Job() const { return m_job; }
    // The flag stays set: every raw file of the open may ask.
    bool IsInteractive() const { return m_interactive; }
    void* Window() const { return m_window; }

private:
    LProcessInterface& m_job;
    bool m_interactive;
    void* m_window;
};
