#pragma once
// The interface of an open that runs inside a job, on any thread: every
// operation goes to the job's own interface. With the interactive flag set
// the open may show the raw settings dialog over the window.

#include "LProcessInterfaceRelay.h"

class LGenSourceOpenInterfaceProcess : public LProcessInterfaceRelay {
public:
    explicit LGenSourceOpenInterfaceProcess(LProcessInterface& job, bool interactive = false, void* window = nullptr)
        : LProcessInterfaceRelay(job), m_interactive(interactive), m_window(window)
    {
    }

    LProcessInterface& Job() const { return inner; }
    // The flag stays set: every raw file of the open may ask.
    bool IsInteractive() const { return m_interactive; }
    void* Window() const { return m_window; }

private:
    bool m_interactive;
    void* m_window;
};
