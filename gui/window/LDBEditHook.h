#pragma once
// How the window's dB-edit wrappers reach the painted level control, which
// lives in the controls layer above this one: the controls install one hook
// (LDBEdit::InstallWindowHook) and the wrappers forward to it. Without a hook
// the wrappers do nothing. Main thread only.

class LWindow;
struct _GtkWidget;

class LDBEditHook {
public:
    virtual ~LDBEditHook() = default;
    // Makes the pane with control id of window a dB edit.
    virtual void DBEditInit(LWindow& window, int id) = 0;
    // Each answers false when control carries no dB edit.
    virtual bool SetRange(_GtkWidget* control, int minimum, int maximum) = 0;
    virtual bool SetLevel(_GtkWidget* control, int level) = 0;
    virtual bool GetLevel(_GtkWidget* control, int& level) = 0;

    static void Install(LDBEditHook* hook);
    static LDBEditHook* Installed();
};
