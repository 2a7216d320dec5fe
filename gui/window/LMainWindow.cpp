#include "LMainWindow.h"

#include "CmdCounts.h"
#include "LAlert.h"
#include "LGuiInit.h"
#include "LProgressDialog.h"

#include "EventLoop.h"
#include "LApplication.h"
#include "LDebugHangDetector.h"
#include "LDebugThreadData.h"
#include "LFile.h"
#include "LProcessEventQueue.h"
#include "LProduct.h"
#include "LSettingsDomainFile.h"
#include "LThreadRunOnMainThread.h"
#include "LUserSetting.h"

#include <gtk/gtk.h>
#include <glib-unix.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

using platform::EventLoop;

namespace {

// The oldest toolkit with monitor work areas and everything else used here.
constexpr unsigned kMinimumGtk[3] = { 3, 22, 0 };

// Phases of the crash marker around the main loop.
constexpr int32_t kPhaseInitialised = 2;
constexpr int32_t kPhaseMainLoop = 0;
constexpr int32_t kPhaseExitDone = 3;
constexpr int32_t kPhaseLoopEnded = 4;

constexpr int32_t kCmdClose = LCommandCode("clos");
constexpr int32_t kCmdMaximize = kMenuWindowMaximize;
constexpr int32_t kCmdMinimize = LCommandCode("mini");
constexpr int32_t kCmdMinimizeAll = LCommandCode("mina");
constexpr int32_t kCmdFront = LCommandCode("frnt");
constexpr int32_t kCmdBringAllToFront = LCommandCode("bfrt");
constexpr int32_t kCmdPreferences = LCommandCode("pref");
constexpr int32_t kCmdAbout = LCommandCode("abou");
constexpr int32_t kCmdHelpIndex = 9020;

LMainWindow* gMainWindow = nullptr;

gboolean OnMainCloseBox(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* self = static_cast<LMainWindow*>(data);
    self->clickClearer.Stop();
    if (LMainWindow::iDontQuitCounter <= 0 && LWindow::FrontmostModalWindow() == nullptr && self->CmCancel())
        self->Close();
    return TRUE;
}

gboolean OnQuitSignal(gpointer data)
{
    static_cast<LMainWindow*>(data)->QuitFromSystem();
    return G_SOURCE_CONTINUE;
}

} // namespace

int LMainWindow::iDontQuitCounter = 0;

void LMainWindow::BackgroundUpdate::EvTimer(int)
{
    // The waiting drawing work and cross-thread deliveries, then again.
    LProcessUpdateGUI(nullptr);
    TimerSet(0, kBackgroundUpdateMs);
}

LMainWindow::LMainWindow() : m_background(std::make_unique<BackgroundUpdate>())
{
    gMainWindow = this;
    // The command-use counts of earlier runs.
    char path[kMaxPathBytes];
    if (CmdCounts::GetFilePath(path))
        CmdCounts::Table().Read(path);
}

LMainWindow::~LMainWindow()
{
    m_background.reset();
    for (unsigned& source : m_signalSources)
        if (source != 0)
            g_source_remove(source);
    if (gMainWindow == this) {
        gMainWindow = nullptr;
        SetApplicationCommandHandler(nullptr);
    }
}

void LMainWindow::Run()
{
    LThreadRunOnMainThread::Init();
    // SIGTERM and SIGINT take the quit path on the loop's own thread, from
    // the start-up loop on.
    m_signalSources[0] = g_unix_signal_add(SIGTERM, OnQuitSignal, this);
    m_signalSources[1] = g_unix_signal_add(SIGINT, OnQuitSignal, this);
    if (InitApplication())
        RunMainWindow();
    LApplication::RemoveNotificationMark();
    LThreadRunOnMainThread::Destroy();
}

bool LMainWindow::InitApplication()
{
    // The toolkit version.
    if (gtk_check_version(kMinimumGtk[0], kMinimumGtk[1], kMinimumGtk[2]) != nullptr) {
        char text[260];
        std::snprintf(text, sizeof text, "%s requires GTK version %u.%u or later.", LProductName(), kMinimumGtk[0],
                      kMinimumGtk[1]);
        std::fprintf(stderr, "%s\n", text);
        ::PopupBoxError(nullptr, text);
        return false;
    }
    // The start-up loop: what the launch left queued is served first; a
    // low-priority idle then ends the loop.
    EventLoop& loop = EventLoop::Main();
    static guint endOfStartUp = 0;
    endOfStartUp = g_idle_add_full(
        G_PRIORITY_LOW,
        [](gpointer) -> gboolean {
            endOfStartUp = 0;
            EventLoop::Main().Quit();
            return G_SOURCE_REMOVE;
        },
        nullptr, nullptr);
    loop.Run();
    // Ended otherwise (a quit signal): the idle must not end the main loop.
    if (endOfStartUp != 0)
        g_source_remove(endOfStartUp);
    endOfStartUp = 0;
    if (m_quitBeforeOpen)
        return false;
    LApplication::ShowApplication();
    return true;
}

bool LMainWindow::RunMainWindow()
{
    if (!MainWindowInitWindow())
        return false;
    ConnectMainWindowSignals();
    ShowWindow(false);
    MainWindowInitCommon();
    // A quit the system asked for during start-up is taken now.
    if (m_quitBeforeOpen)
        QuitFromSystem();
    gwDebugCurrentCommand.store(kPhaseMainLoop);
    EventLoop::Main().Run();
    // The loop ended without the quit path (a Quit from elsewhere): the
    // window still has to be stored and destroyed.
    if (HasWindow() && !m_quitting) {
        bSystemQuit = true;
        m_quitting = true;
        MainWindowDestroyCommon();
        LApplication::SetApplicationEventLoopFinished();
    }
    gwDebugCurrentCommand.store(kPhaseLoopEnded);
    return true;
}

bool LMainWindow::MainWindowInitWindow()
{
    // Commands no window takes come to the application's table.
    SetApplicationCommandHandler([this](LCommandRecord& record) { return HandleApplicationCommand(record); });
    // The main window is built in code: a resizable document window.
    if (!CreateResizableModelessWindow(kDefaultWidth, kDefaultHeight))
        return false;
    SetModeless();
    return true;
}

namespace {

gboolean OnFirstFrameDrawn(GtkWidget* window, cairo_t*, gpointer)
{
    std::fputs("vorndj: first frame drawn\n", stdout);
    // How often the settings file was read and written until now.
    std::printf("vorndj: settings file read %lu times, written %lu times\n", LSettingsDomainFile::LoadCount(),
                LSettingsDomainFile::WriteCount());
    std::fflush(stdout);
    g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(OnFirstFrameDrawn), nullptr);
    return FALSE;
}

// Maximised or not is written as it changes: a program that is killed
// never stores its size on the way out, and comes back as the user left it.
gboolean OnMainWindowState(GtkWidget* window, GdkEventWindowState* event, gpointer)
{
    if ((event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) != 0 && gtk_widget_get_mapped(window))
        LUserSettingSetString(LMainWindow::kSizeSection, "Maximized",
                              (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0 ? "1" : "0");
    return FALSE;
}

} // namespace

void LMainWindow::ConnectMainWindowSignals()
{
    // The close box quits the program instead of closing a dialog.
    g_signal_handlers_disconnect_matched(GetGtkWindow(), GSignalMatchType(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA),
                                         g_signal_lookup("delete-event", GTK_TYPE_WIDGET), 0, nullptr, nullptr, this);
    g_signal_connect(GetGtkWindow(), "delete-event", G_CALLBACK(OnMainCloseBox), this);
    // VORN_REPORT_FIRST_FRAME=1: one line on standard output once the window
    // has drawn itself, so the start-up can be timed from outside.
    if (const char* report = std::getenv("VORN_REPORT_FIRST_FRAME"); report != nullptr && report[0] == '1')
        g_signal_connect_after(GetGtkWindow(), "draw", G_CALLBACK(OnFirstFrameDrawn), nullptr);
}

void LMainWindow::MainWindowInitCommon()
{
    SetCaptionDefaultDocument("", false);
    // Timers asked for from here on wait for the main loop.
    LTimerHandler::Enable(false);
    // The settings the window's set-up writes (a first start's defaults, the
    // first-run mark below) go to the file in one write, not one each.
    LUserSettingBatch settingsBatch;
    // The info bar's control first: the window's own set-up may show it.
    InitInfoBar();
    InitDialog();
    // The status bar along the bottom (unless the application made its
    // own), and the layout that follows every change of size.
    if (!HasStatusBar())
        StatusBarInit(*this);
    ResizableInit(*this);
    SetMinimumClientSize(kMinWidth, kMinHeight + GetStatusbarHeightPixels());
    WindowSizeSettingsRestore(kSizeSection, kDefaultWidth, kDefaultHeight, kMinWidth, kMinHeight, false);
    g_signal_connect(GetGtkWindow(), "window-state-event", G_CALLBACK(OnMainWindowState), nullptr);
    LDebugHangDetectorInit();
    gwDebugCurrentCommand.store(kPhaseInitialised);
    LUserSettingSetString("Settings", "FirstRun", "1");
    settingsBatch.Commit();
    EnableControls();
    InitKeyHandler(*this);
    EnableWindow(true);
    bOpen = true;
    HandleAppEvent(kAppActivated, platform::FourCC("APPa"), -1);
    HandleAppEvent(kAppDeactivated, platform::FourCC("APPd"), -1);
    Relayout();
    ConstrainToWorkArea();
    char shown[kSettingValueBytes];
    _LUserSettingGetString("Settings", "MainWindowShownAtStartup", "", shown);
    if (shown[0] != '0')
        ShowWindow(true);
    // The first turn of the main loop resumes the timers.
    g_idle_add_full(
        G_PRIORITY_HIGH, [](gpointer) -> gboolean { LTimerHandler::Enable(true); return G_SOURCE_REMOVE; }, nullptr,
        nullptr);
}

void LMainWindow::_LayoutBase(int& x, int& y, int& width, int& height)
{
    x = 0;
    y = 0;
    GetClientSize(width, height);
    // The status bar along the bottom.
    StatusBarLayout(width, height);
    // Bars that sit above it: the info bar.
    LayoutInfoBar(x, y, width, height);
}

void LMainWindow::InitInfoBar()
{
    if (m_infoBar != nullptr)
        m_infoBar->Init();
}

void LMainWindow::LayoutInfoBar(int x, int y, int width, int& height)
{
    if (m_infoBar == nullptr || !m_infoBar->IsShown())
        return;
    // Never below what the root view shows above the status bar.
    int bottom = y + height;
    if (GtkWidget* root = GetRootView(); root != nullptr && gtk_widget_get_allocated_height(root) > 1)
        bottom = std::min(bottom, gtk_widget_get_allocated_height(root) - GetStatusbarHeightPixels());
    height = bottom - kInfoBarHeight - y;
    // Layout coordinates start below the toolbar.
    MoveControlPixels(kInfoBarId, x, bottom - kInfoBarHeight - LayoutToolbarHeightPixels(), width, kInfoBarHeight);
}

bool LMainWindow::IsAnotherModalWindowInFront() const
{
    LWindow* front = FrontmostModalWindow();
    return front != nullptr && front != this;
}

void LMainWindow::Close()
{
    if (iDontQuitCounter > 0 || m_quitting)
        return;
    // A modal window in front closes as cancelled first; 'ExNc' comes
    // back here once its run has ended.
    if (LWindow* front = FrontmostModalWindow(); front != nullptr && front != this) {
        front->bClosed = true;
        front->PostCommand(kCmdCancel);
        PostCommand(kCmdQuitAfterCancel);
        return;
    }
    m_quitting = true;
    LProcessClearEventQueue(nullptr);
    MainWindowDestroyCommon();
    LApplication::SetApplicationEventLoopFinished();
    EventLoop::Main().Quit();
}

bool LMainWindow::IsQuittingForTheSystem()
{
    return gMainWindow != nullptr && gMainWindow->bSystemQuit;
}

void LMainWindow::QuitFromSystem()
{
    if (m_quitting)
        return;
    bSystemQuit = true;
    // A start-up question (the crash report's) must not hold the quit up,
    // nor a job running under a box (a list being added) go on.
    LGuiCancelQuestion();
    LProgressDialog::StopEveryJob();
    if (!bOpen) {
        // Still starting: the start-up loop ends and the window is not run.
        m_quitBeforeOpen = true;
        EventLoop::Main().Quit();
        return;
    }
    // Modal runs end as cancelled; the quit comes back once they have.
    if (LWindow* front = FrontmostModalWindow(); front != nullptr && front != this) {
        front->bClosed = true;
        front->Close(kCmdCancel);
        PostCommand(kCmdQuitAfterCancel);
        return;
    }
    const int saved = iDontQuitCounter;
    iDontQuitCounter = 0; // the system does not wait for an alert
    Close();
    iDontQuitCounter = saved;
}

void LMainWindow::MainWindowDestroyCommon()
{
    // What the quit stores (the window's place, the panels', the decks')
    // goes to the settings file in one write, not one write a setting.
    LUserSettingBatch settingsBatch;
    // Stored while the window is still mapped, so its position is known.
    // The size kept is the window's own: a shown info bar made it taller,
    // and hiding it now would only take effect after the window is gone.
    const bool barGrewWindow = m_infoBar != nullptr && m_infoBar->IsShown() && !IsWindowMaximized();
    WindowSizeSettingsStore(kSizeSection);
    if (barGrewWindow) {
        char stored[kSettingValueBytes];
        _LUserSettingGetString(kSizeSection, "Height", "", stored);
        char text[32];
        std::snprintf(text, sizeof text, "%ld", std::strtol(stored, nullptr, 10) - kInfoBarHeight);
        LUserSettingSetString(kSizeSection, "Height", text);
    }
    if (m_infoBar != nullptr)
        m_infoBar->Hide();
    ShowWindow(false);
    ResizableDestroy();
    DestroyKeyHandler();
    DestroyCommon();
    // Written on every way out, so a system quit keeps the counts too.
    char path[kMaxPathBytes];
    if (CmdCounts::GetFilePath(path))
        CmdCounts::Table().Write(path);
    if (!bSystemQuit)
        ExitBookkeeping();
    LDebugHangDetectorDestroy();
    gwDebugCurrentCommand.store(kPhaseExitDone);
}

void LMainWindow::ExitBookkeeping()
{
    // The maker's pages and survey are not offered; the run is counted.
    char runs[kSettingValueBytes];
    _LUserSettingGetString("Settings", "Runs", "", runs);
    char text[32];
    std::snprintf(text, sizeof text, "%ld", std::strtol(runs, nullptr, 10) + 1);
    LUserSettingSetString("Settings", "Runs", text);
}

void LMainWindow::SetCaptionDefaultDocument(const char* path, bool modified)
{
    std::string caption = LProductName();
    if (path != nullptr && path[0] != 0) {
        const char* slash = std::strrchr(path, '/');
        caption += " - ";
        caption += slash != nullptr ? slash + 1 : path;
    }
    // A modified document is marked the way desktop title bars show it.
    if (modified)
        caption = "*" + caption;
    SetCaption(caption.c_str());
}

void LMainWindow::SetAppIcon(const char*)
{
    // The window icon is the program's own, set for every window at start-up.
}

void LMainWindow::CmStartBackgroundUpdate()
{
    m_background->TimerSet(0, kBackgroundUpdateMs);
}

void LMainWindow::CmStopBackgroundUpdate()
{
    m_background->TimerReset(0);
}

bool LMainWindow::DeliverCommand(LCommandRecord& record)
{
    return HandleApplicationCommand(record);
}

void LMainWindow::ToggleZoom()
{
    GtkWidget* own = GetGtkWindow();
    if (own == nullptr)
        return;
    if (!IsWindowMaximized()) {
        // The size to come back to: the zoom first sets the work area's.
        gtk_window_get_size(GTK_WINDOW(own), &m_unzoomedWidth, &m_unzoomedHeight);
        SizeWindowZoom();
        return;
    }
    gtk_window_unmaximize(GTK_WINDOW(own));
    if (m_unzoomedWidth > 0 && m_unzoomedHeight > 0)
        gtk_window_resize(GTK_WINDOW(own), m_unzoomedWidth, m_unzoomedHeight);
}

bool LMainWindow::HandleApplicationCommand(LCommandRecord& record)
{
    const int id = record.id;
    switch (id) {
    case kCmdQuitAfterCancel:
    case kCmdQuit:
    case kCmdClose:
    case kCmdMaximize:
    case kCmdMinimize:
    case kCmdMinimizeAll:
    case kCmdFront:
    case kCmdBringAllToFront:
    case kCmdPreferences:
    case kCmdHelpIndex:
    case kCmdHelp:
    case kCmdAbout:
        break;
    default:
        // The main window's own commands, under their own crash marker.
        return HandleCommandEvent(record);
    }
    bool handled = true;
    RunWithCrashMarker(id, [&] {
        switch (id) {
        case kCmdQuitAfterCancel:
            Close();
            break;
        case kCmdQuit:
            if (iDontQuitCounter <= 0 && !IsAnotherModalWindowInFront() && CmCancel())
                Close();
            break;
        case kCmdClose:
            ShowWindow(false); // the program keeps running
            break;
        case kCmdMaximize:
            ShowWindow(true);
            SizeWindowMaximize();
            ToggleZoom();
            break;
        case kCmdMinimize:
        case kCmdMinimizeAll:
            SizeWindowMinimize();
            break;
        case kCmdFront:
        case kCmdBringAllToFront:
            ShowWindow(true);
            handled = false;
            break;
        case kCmdPreferences:
            CmSettings();
            break;
        case kCmdAbout:
            break; // the about box comes with the maker's services
        default: // help
            CmHelp();
            break;
        }
    });
    CmdCounts::Table().Count(id);
    return handled;
}

void LMainWindow::SetMenu(const LMenuItem* items, unsigned long count, const LKeyToCommandMap* keys,
                          unsigned long keyCount)
{
    LMainMenu::SetMenuFromMainWindow(*this, items, count, keys, keyCount);
    LMainMenu::DeleteMenuByCaption("Help");
    AddStandardMenuItems();
}

void LMainWindow::AddStandardMenuItems()
{
    if (!LMainMenu::HasMenuBar())
        return;
    // The Window menu, ending in the list of open windows.
    static constexpr LKeyToCommandMap kWindowKeys[] = {
        { LKey::Char(u'M', LKey::kModCtrl), kCmdMinimize },
        { LKey::Char(u'M', LKey::kModCtrl | LKey::kModAlt), kCmdMinimizeAll },
    };
    static constexpr LMenuItem kWindowMenu[] = {
        { -1, "&Window" },        { kCmdMaximize, "Maximize" },
        { kCmdMinimize, "Minimize" }, { kCmdMinimizeAll, "Minimize All" },
        { 0, nullptr },           { kCmdBringAllToFront, "Bring All to Front" },
        { kCmdFront, "Arrange in Front" }, { kMenuWindowList, nullptr },
        { -1, nullptr },
    };
    LMainMenu::DeleteMenuByCaption("Window");
    LMainMenu::AppendMenus(kWindowMenu, std::size(kWindowMenu), kWindowKeys, std::size(kWindowKeys));
    // The Help menu. The maker's pages are not offered here.
    {
        static constexpr LKeyToCommandMap kHelpKey[] = {
            { LKey::Char(u'/', LKey::kModCtrl | LKey::kModShift), kCmdHelpIndex },
        };
        static constexpr LMenuItem kHelpItems[] = { { -1, "Help" }, { kCmdHelpIndex, "Vorn DJ Help" },
                                                    { -1, nullptr } };
        LMainMenu::DeleteMenuByCaption("Help");
        LMainMenu::AppendMenus(kHelpItems, std::size(kHelpItems), kHelpKey, std::size(kHelpKey));
    }
}

bool LMainWindow::EvKeyDown(LKey key)
{
    // The keys of every menu, then the standard keys.
    unsigned long count = 0;
    const LKeyToCommandMap* keys = LMainMenu::GetKeys(count);
    return MapKeyToCommand(*this, key, keys, count);
}
