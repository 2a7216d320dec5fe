#pragma once
// The base of the windows that panels of the main window are undocked into.
// A floating window never takes the panel from the main window: each kind
// holds its own instance, and the main window uses it while the window is
// visible. Docking only hides the window; it lives as long as the main
// window, and its geometry goes to its settings section when it is torn
// down, whether it is visible then or not.
//
// The window is transient for the main window, opens at the size and place
// of its settings section (never below 1120 x 646 pixels above the status
// bar, and inside the monitor's work area), paints the theme's C53 face and
// turns the application's shortcut keys into commands, except while a text
// field of the window has the keyboard focus. Its close box sends the close
// command to the main window, which docks the panel. Main thread only.

#include "DJTheme.h"
#include "LFrameWindow.h"
#include "LMouseHandler.h"
#include "LPaintBackground.h"

#include <functional>

struct LDroppedFileData;

class VFloatingWindow : public LFrameWindow, public LPaintBackground, public DJThemeUser, public LMouseHandler {
public:
    // 140 x 36 dialog units: 1120 x 646 pixels above the status bar, both
    // the default and the minimum size.
    static constexpr int kWidthUnits = 140;
    static constexpr int kHeightUnits = 36;
    static constexpr int kBackgroundColour = DJColour::kWindowBackground;
    static constexpr int kSectionBytes = 64;

    VFloatingWindow();
    ~VFloatingWindow() override;

    // The first call keeps command and opens the window from section;
    // later calls only show it again where it was.
    void Open(LWindow* parent, const char* section, int command);
    // Docking: the window and its panel stay, hidden.
    virtual void HideFloatingWindow();
    // Tears the window down (its geometry stored); the main window does this
    // when it goes. The object may be opened again.
    void CloseFloatingWindow();

    void InitDialog() override;
    void DestroyDialog() override;
    // Asks the main window to dock (the close command); the window stays.
    bool CmCancel() override;
    void CmHelp() override;
    bool EvKeyDown(LKey key) override;
    bool EvKeyRepeat(LKey key) override;

    bool IsOpened() const { return bOpened; }
    int GetCloseCommand() const { return iCloseCommand; }
    const char* GetSection() const { return szSection; }
    // The page CmHelp asks for.
    virtual const char* GetHelpPage() const { return "index"; }

    // The product line of the status bar.
    static const char* ProductLine();
    // Opens a help page by name; installed by the program when it has a help
    // system, otherwise CmHelp does nothing.
    static void (*pOpenHelpPage)(const char* page);
    // The main window's own keys over the pane shown here (Escape, select
    // all, find), tried before the menus' keys; installed by the main window.
    static std::function<bool(VFloatingWindow&, LKey)> pPaneKeys;

protected:
    bool MapKey(LKey key);
    // What the kinds pass on to the main window.
    void RelayCommand(int id) { SendParentCommand(id); }
    void RelayMessage(int id, long a, long b) { SendParentInterWinMessage(id, a, b); }
    // Sends message with the dropped URIs that name files of this machine
    // (an LDroppedFileData* valid during the send, and 0); nothing when none
    // does. Other programs' URIs (web addresses, other hosts) never pass.
    void SendDroppedFiles(int message, const LDroppedFileData& files);

    bool bOpened = false;
    int iCloseCommand = 0;

private:
    char szSection[kSectionBytes] = {};
};
