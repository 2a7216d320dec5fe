#pragma once
// Modeless windows: LModeless opens a window without a modal loop and turns
// its close box into CmCancel and Close; OK and Cancel close it through the
// window's own command path without ending any modal run. A floating window
// is a utility window kept above the others. The window is known by its
// handle, so events that reach it after its toolkit window has gone are
// ignored. LModelessDialog is a dialog run this way, and can be opened again
// after it was closed. Main thread only.

#include "LDialog.h"

class LModeless {
public:
    LModeless() = default;
    virtual ~LModeless();
    LModeless(const LModeless&) = delete;
    LModeless& operator=(const LModeless&) = delete;

    // Makes window modeless (floating: a utility window kept above) and
    // installs the close-box and focus handling on it.
    void InitWindowModeless(LWindow& window, bool floating);
    // InitDialog, the relayout, EnableControls, then shown (when show on run
    // is set), enabled and focused; true.
    virtual bool _Run();
    // The window the mix-in runs, or null once it has gone.
    LWindow* GetModelessWindow() const { return LWindow::FromHandle(modelessHandle); }
    void ForgetModelessWindow();

    // The toolkit's notifications (public for the signal trampolines).
    bool OnModelessCloseBox();
    void OnModelessFocus(bool in);

    bool bShowOnRun = true;
    bool bFocusHeld = false;

protected:
    LWindowHandle modelessHandle = 0;
    _GtkWidget* modelessWidget = nullptr;
};

class LModelessDialog : public LModeless, public LDialog {
public:
    LModelessDialog() = default;
    ~LModelessDialog() override;

    // Opens the dialog with a client area of width x height over parent
    // (null: none); an open one is only brought forward (false).
    bool OpenModeless(LWindow* parent, int width, int height);
    bool _Run() override;
    // Tears the window down at once; the object stays and may run again.
    void Close(int id) override;
    void Close() override { Close(kCmdCancel); }
    void EvDeactivate() override { }

    bool floating = false;
};
