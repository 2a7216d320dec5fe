#pragma once
// The shell the application's main window derives from: the whole life of the
// program after construction (Run: the start-up loop, the window, the main
// loop, the quit path), the caption, the window icon, the 30 ms background
// update and the work done when the program ends. Main thread only.

#include "LDialog.h"
#include "LKeyHandler.h"
#include "LMenu.h"
#include "LResizable.h"
#include "LStatusBar.h"
#include "LTimerHandler.h"

#include <memory>

// The info bar's side of the shell (the controls layer provides the bar):
// the shell creates its control while it builds the window and leaves the
// bar's strip out of the layout area while the bar is shown.
class LMainWindowInfoBarHook {
public:
    virtual ~LMainWindowInfoBarHook() = default;
    virtual void Init() = 0;
    virtual bool IsShown() const = 0;
    virtual void Hide() = 0;
};

class LMainWindow : public LKeyDialog<LDialog>, public LStatusBar, public LResizable {
public:
    static constexpr int kDefaultWidth = 1056;
    static constexpr int kDefaultHeight = 595;
    static constexpr int kMinWidth = 936;
    static constexpr int kMinHeight = 561;
    static constexpr unsigned kBackgroundUpdateMs = 30;
    static constexpr const char* kSizeSection = "MainWindow";

    LMainWindow();
    ~LMainWindow() override;

    // Start-up, the main loop and shutdown; returns when the loop has ended.
    void Run();
    bool InitApplication();
    bool RunMainWindow();
    bool MainWindowInitWindow();
    void MainWindowInitCommon();

    // The quit of the application (the close box, 'quit', 'ExNc').
    void Close() override;
    using LDialog::Close;
    // A quit the system asks for (SIGTERM, SIGINT, the session ending): no
    // question is asked and the exit-time bookkeeping is skipped, but the
    // window size is stored.
    void QuitFromSystem();
    void MainWindowDestroyCommon();
    // The quit has begun: the events still served on the way out must not
    // start anything (an alert would hold the quit up).
    bool IsQuitting() const { return m_quitting; }

    void SetCaptionDefaultDocument(const char* path, bool modified);
    void SetAppIcon(const char* name) override;
    void CmStartBackgroundUpdate();
    void CmStopBackgroundUpdate();

    void CmHelp() override { }
    // The bars stacked along the bottom of the client area (the status bar
    // lowest); the rest is what LayoutControls fills.
    void _LayoutBase(int& x, int& y, int& width, int& height) override;
    int GetStatusbarHeightPixels() const override { return StatusBarHeightPixels(); }

    // The info bar: control 9599, 32 pixels high, directly above the status
    // bar while shown.
    static constexpr int kInfoBarId = 9599;
    static constexpr int kInfoBarHeight = 32;
    void SetInfoBarHook(LMainWindowInfoBarHook* bar) { m_infoBar = bar; }
    void InitInfoBar();
    // Takes the shown bar's strip off the bottom of the area and places the
    // bar there.
    void LayoutInfoBar(int x, int y, int width, int& height);

    // What the application's main window supplies.
    virtual void CmSettings() = 0;
    void LayoutControls(int /*width*/, int /*height*/) override { }
    virtual void EnableMainMenu() { }

    // The menu bar from the application's tables (again whenever its key
    // table changes), followed by the standard Window and Help menus.
    void SetMenu(const LMenuItem* items, unsigned long count, const LKeyToCommandMap* keys, unsigned long keyCount);
    void AddStandardMenuItems();
    // Maps keys through the menus' key table: menu shortcuts are never
    // taken by the toolkit in this window.
    bool EvKeyDown(LKey key) override;

    // The main window's commands go to the application's table first.
    bool DeliverCommand(LCommandRecord& record) override;
    // The application handler's table for commands no window took.
    bool HandleApplicationCommand(LCommandRecord& record);

    // While above 0 every way of quitting is refused (alerts raise it).
    static int iDontQuitCounter;
    bool bSystemQuit = false;
    // Whether the application's window is quitting because the system asked
    // it to (SIGTERM, the session's end): no one is left to answer a question.
    static bool IsQuittingForTheSystem();

protected:
    // What a close does besides tearing down (never when the session ends):
    // here the run is counted; the application's window adds its own.
    virtual void ExitBookkeeping();

private:
    struct BackgroundUpdate : LTimerHandler {
        void EvTimer(int id) override;
    };
    bool IsAnotherModalWindowInFront() const;
    void ConnectMainWindowSignals();
    // Window › Maximize: zoom, or back to the size the window had before.
    void ToggleZoom();

    std::unique_ptr<BackgroundUpdate> m_background;
    LMainWindowInfoBarHook* m_infoBar = nullptr;
    unsigned m_signalSources[2] = { 0, 0 };
    bool m_quitting = false;
    bool m_quitBeforeOpen = false; // the system asked to quit during start-up
    int m_unzoomedWidth = 0, m_unzoomedHeight = 0;
};
