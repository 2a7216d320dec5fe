#pragma once
// The interface of an open on the main thread that may show one dialog or
// one error box over the caller's window: the caller's flag allows one
// interaction in all, and the first one uses it up. Stops are never
// requested and waits only sleep.

#include "LProcessInterfaceVoid.h"

class LGenSourceOpenInterfaceGUI : public LProcessInterfaceVoid {
public:
    LGenSourceOpenInterfaceGUI(bool* interactive, void* window) : m_interactive(interactive), m_window(window) { }

    // Shows the text in an error box when the flag is set, and clears it.
    void SetError(const char* text) override;
    // The flag, which this call clears.
    bool IsInteractive() const;
    void* Window() const { return m_window; }

private:
    bool* m_interactive;
    void* m_window;
};
