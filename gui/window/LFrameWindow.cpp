/*
 * Opens and closes resizable windows measured in 8 x 17 pixel units, one kind modal, the other
 * modeless and reusable. Both openings create the window first, then attach the key and resize
 * handlers, set a minimum size and restore the stored size. The modal dialog drops its handlers
 * once its run returns, the modeless window in Close. The frame window also records its geometry
 * when it is hidden from the screen; showing it again and storing its settings both read that
 * record.
 */
#include "LFrameWindow.h"

#include "LUserSetting.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>

// False covers a cancelled run, a window that could not be created and a dialog that was already
// open, so callers cannot tell these apart.
bool LResizableDialog::Open(LWindow* parent, const char* name, int width, int height, int minWidth, int minHeight,
                            int iconId)
{
    if (HasWindow() || GetRootView() != nullptr) {
        ShowWindow(true);
        return false;
    }
    if (!CreateResizableModalWindow(width * kUnitWidthPixels, height * kUnitHeightPixels))
        return false;
    SetParentWindow(parent);
    CenterToParent();
    InitKeyHandler(*this);
    char icon[16];
    std::snprintf(icon, sizeof icon, "%d", iconId);
    SetAppIcon(icon);
    settingsName = name;
    ResizableInit(*this);
    SetMinimumClientSize(minWidth * kUnitWidthPixels, minHeight * kUnitHeightPixels + GetStatusbarHeightPixels());
    if (settingsName != nullptr)
        WindowSizeSettingsRestore(settingsName, width * kUnitWidthPixels, height * kUnitHeightPixels,
                                  minWidth * kUnitWidthPixels, minHeight * kUnitHeightPixels, false);
    SetModal();
    const bool ok = _Run();
    ResizableDestroy();
    DestroyKeyHandler();
    return ok;
}

// In a destructor the virtual call reaches this class's Close, not an override in a derived class,
// whose part is already gone.
LFrameWindow::~LFrameWindow()
{
    if (HasWindow())
        Close(kCmdCancel);
}

void LFrameWindow::OpenModeless(LWindow* parent, const char* name, int width, int height, int minWidth,
                                int minHeight, int)
{
    if (HasWindow()) {
        ShowWindow(true);
        gtk_window_set_focus(GTK_WINDOW(GetGtkWindow()), nullptr);
        return;
    }
    // A provisional size; the settings or the default follow.
    if (!CreateResizableModelessWindow(width, height))
        return;
    SetParentWindow(parent);
    settingsName = name;
    InitWindowModeless(*this, false);
    InitKeyHandler(*this);
    minimumWidth = minWidth * kUnitWidthPixels;
    // A minHeight of 20 gives (20 + 2) * 17 = 374 pixels; ApplyMinimumSize adds the status bar on
    // top.
    minimumHeight = (minHeight + kExtraRows) * kUnitHeightPixels;
    ResizableInit(*this);
    ApplyMinimumSize();
    // Resizable with a close box already. 8. InitDialog makes the status
    // bar, if the window has one: the minimum and the restored size count
    // it only from then on, so both follow the opening.
    bShowOnRun = false;
    LModeless::_Run();
    ApplyMinimumSize();
    if (settingsName != nullptr)
        WindowSizeSettingsRestore(settingsName, width * kUnitWidthPixels, (height + kExtraRows) * kUnitHeightPixels,
                                  minimumWidth, minimumHeight, false);
    if (bOpen) {
        Relayout();
        ConstrainToWorkArea();
    }
    if (HasWindow())
        ShowWindow(true);
}

void LFrameWindow::ApplyMinimumSize()
{
    SetMinimumClientSize(minimumWidth, minimumHeight + GetStatusbarHeightPixels());
}

void LFrameWindow::Close(int id)
{
    // Without a live modeless window the base class handles the close; the teardown below is for
    // the modeless case.
    if (GetModelessWindow() == nullptr || !HasWindow()) {
        LWindow::Close(id);
        return;
    }
    bResultOk = id == kCmdOk;
    ResizableDestroy();
    DestroyKeyHandler();
    ForgetModelessWindow();
    DestroyCommon();
}

void LFrameWindow::_LayoutBase(int& x, int& y, int& width, int& height)
{
    x = 0;
    y = 0;
    GetClientSize(width, height);
    StatusBarLayout(width, height);
}

void LFrameWindow::ShowWindow(bool show)
{
    GtkWidget* top = GetGtkWindow();
    const bool onScreen = top != nullptr && gtk_widget_get_mapped(top);
    if (!show && onScreen) {
        lastSeen.valid = true;
        GetWindowPosition(lastSeen.x, lastSeen.y);
        GetClientSizeMinusToolbarMinusStatusBar(lastSeen.width, lastSeen.height);
        lastSeen.maximized = IsWindowMaximized();
    }
    // Must be worked out before the base call, which changes the visibility tested here.
    const bool comingBack = show && top != nullptr && !gtk_widget_get_visible(top) && lastSeen.valid;
    LWindow::ShowWindow(show);
    // The recorded height leaves the status bar out, so it is added back: 400 recorded with a
    // 20-pixel bar asks for 420. A window hidden while maximized is not moved.
    if (comingBack && !lastSeen.maximized)
        MoveWindowPixels(lastSeen.x, lastSeen.y, lastSeen.width, lastSeen.height + GetStatusbarHeightPixels());
}

void LFrameWindow::FrameSizeSettingsStore(const char* section) const
{
    GtkWidget* top = GetGtkWindow();
    if (section == nullptr)
        return;
    // The record counts only while the window is off screen. It outlives Close, so a destroyed
    // window that was hidden earlier can still have its geometry stored.
    if (!lastSeen.valid || (top != nullptr && gtk_widget_get_mapped(top))) {
        WindowSizeSettingsStore(section);
        return;
    }
    const auto put = [section](const char* name, int value) {
        char text[32];
        std::snprintf(text, sizeof text, "%d", value);
        LUserSettingSetString(section, name, text);
    };
    LUserSettingSetString(section, "Maximized", lastSeen.maximized ? "1" : "0");
    // A Wayland compositor neither tells nor takes a window's position.
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr || std::strstr(G_OBJECT_TYPE_NAME(display), "Wayland") == nullptr) {
        put("X", lastSeen.x);
        put("Y", lastSeen.y);
    }
    put("Width", lastSeen.width);
    put("Height", lastSeen.height);
}
