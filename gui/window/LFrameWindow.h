#pragma once
// Resizable windows sized in dialog units (8 x 17 pixels), with a minimum
// size and a size kept in the settings: LResizableDialog runs modally;
// LFrameWindow opens modelessly, may carry a status bar along its bottom, and
// lives on after Close so that it can be opened again (the floating windows
// derive from it). Main thread only.

#include "LKeyHandler.h"
#include "LModeless.h"
#include "LResizable.h"
#include "LStatusBar.h"

class LResizableDialog : public LKeyDialog<LDialog>, public LResizable, public LModeless {
public:
    // Sizes in dialog units; true when closed with OK. An open dialog is
    // only brought forward (false).
    bool Open(LWindow* parent, const char* settingsName, int width, int height, int minWidth, int minHeight,
              int iconId);
    bool _Run() override { return LDialog::_Run(); }

    const char* settingsName = nullptr;
};

class LFrameWindow : public LKeyDialog<LDialog>, public LResizable, public LModeless, public LStatusBar {
public:
    // Two rows more than asked for, as the floating windows expect.
    static constexpr int kExtraRows = 2;

    ~LFrameWindow() override;

    // Sizes in dialog units; an open window is only brought forward.
    void OpenModeless(LWindow* parent, const char* settingsName, int width, int height, int minWidth, int minHeight,
                      int = 0);
    void CmOpen() { ShowWindow(true); }
    bool IsOpen() const { return HasWindow() || GetRootView() != nullptr; }
    // Destroys the window at once; the object stays.
    void Close(int id) override;
    void Close() override { Close(kCmdCancel); }
    void LayoutBase(int& x, int& y, int& width, int& height) { _LayoutBase(x, y, width, height); }
    void _LayoutBase(int& x, int& y, int& width, int& height) override;
    int GetStatusbarHeightPixels() const override { return StatusBarHeightPixels(); }
    bool _Run() override { return LModeless::_Run(); }

    // Hiding makes the toolkit forget where the window was: its place is
    // taken before each hide and given back when it shows again.
    void ShowWindow(bool show) override;
    // WindowSizeSettingsStore, or for a hidden window the geometry it had
    // when it was last on screen.
    void FrameSizeSettingsStore(const char* section) const;

    const char* settingsName = nullptr;

private:
    void ApplyMinimumSize();
    int minimumWidth = 0, minimumHeight = 0;
    // The window's frame position and its client area above the bars.
    struct LastSeen {
        bool valid = false;
        int x = 0, y = 0, width = 0, height = 0;
        bool maximized = false;
    } lastSeen;
};
