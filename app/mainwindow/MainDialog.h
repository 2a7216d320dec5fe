#pragma once
// The application's main window: decks A and B with the console strip
// between them, the tab area under them (audio library, loops and samples,
// deck effects, video) whose panels can float in windows of their own, the
// info bar and the first-run tutorial. It owns the mixing console.

#include "DJConsoleGUI.h"
#include "DJConsoleNotify.h"
#include "DJDeckGUI.h"
#include "InfoBarQueue.h"
#include "LAlert.h"
#include "LInterWinMessageHandler.h"
#include "LPaintBackground.h"
#include "LTabBar.h"
#include "MainDialogServices.h"
#include "MainLayout.h"
#include "MainMidiPending.h"
#include "MainTutorial.h"
#include "VSoundClipBottomPanel.h"
#include "VSoundClipGUI.h"
#include "LAboutBox.h"
#include "LHelpLinks.h"
#include "LInfoBar.h"
#include "LMainWindow.h"
#include "VFloatingEffectChainWindow.h"
#include "VFloatingPlaylistWindow.h"
#include "VFloatingSoundClipWindow.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class VBPMManager;

class DJConsole;
class TabPanelPlaceholder;

class MainDialog : public LMainWindow,
                   public LPaintBackground,
                   public DJThemeUser,
                   public DJConsoleNotify,
                   public DJConsoleGUIHost,
                   public LInterWinMessageHandler,
                   public LTimerHandler,
                   public InfoBarQueueHost,
                   public MainTutorialHost {
public:
    // The audio library's list asks for the background update while the
    // mouse is held in it.
    static constexpr int kCmdStartBackgroundUpdate = 1870;
    static constexpr int kCmdStopBackgroundUpdate = 1871;
    static constexpr int kCmdShowWelcome = 9601;
    // File > Raw Audio Format...: how headerless files (".raw", ".snd") are
    // read; loading onto a deck never asks.
    static constexpr int kCmdRawAudioFormat = 9602;
    static constexpr int kCmdHelpIndex = 9020;
    // The Help menu's pages of the maker and the update check.
    static constexpr int kCmdProductHomePage = 3333;
    static constexpr int kCmdSupportPage = 3336;
    static constexpr int kCmdMakerHomePage = 3339;
    static constexpr int kCmdCheckForNewVersion = 9405;
    // File > Edit BPM of a Track...: a track's tempo and first beat, typed,
    // tapped or detected, stored as the user's values in the BPM database.
    static constexpr int kCmdEditTrackBPM = 9603;
    // Help > About Vorn: the About box (modeless, one per main window).
    static constexpr int kCmdAboutBox = 9406;
    static constexpr const char* kWelcomeMessage =
        "Welcome to Vorn DJ: load a track onto a deck to start mixing.";

    MainDialog();
    ~MainDialog() override;

    // Until the full menu arrives: Quit, the Edit menu on the focused text
    // field, and the shell's Window and Help menus.
    void InitDialog() override;
    void CmSettings() override { }
    void Command(int id, int value) override;
    void CmHelp() override { DisplayHelpPage("index"); }

    LInfoBar<LMainWindow>& GetInfoBar() { return m_infoBar; }

    const LHelpLinks& GetHelpLinks() const { return m_helpLinks; }
    LAboutBox& GetAboutBox() { return m_aboutBox; }

    // ---- Floating windows. Each pair (undock, dock) toggles: the panel
    // floats when its window is hidden or was never opened, docks otherwise.
    static constexpr int kCmdUndockLibrary = 1681;
    static constexpr int kCmdDockLibrary = 1682;
    static constexpr int kCmdUndockSamples = 1683;
    static constexpr int kCmdDockSamples = 1684;
    static constexpr int kCmdUndockEffects = 1685;
    static constexpr int kCmdDockEffects = 1686;
    void DestroyDialog() override;
    VFloatingPlaylistWindow& GetFloatingPlaylist() { return m_floatingPlaylist; }
    VFloatingEffectChainWindow& GetFloatingEffects() { return m_floatingEffects; }
    VFloatingSoundClipWindow& GetFloatingSamples() { return m_floatingSamples; }
    // ---- end of floating windows


    // ---- main window object, start-up, timers, layout, info bar and tutorial
    static constexpr const char* kProductName = "Vorn DJ";
    static constexpr const char* kProductVersion = "3.70";
    // Timers (besides the info bar's, the tutorial's and the MIDI knobs').
    static constexpr int kTimerLibraryHint = 2, kTimerBeatAutoPlay = 5, kTimerBPMProgress = 6,
                         kTimerRecording = 13, kTimerNoDevice = 34, kTimerPostInit = 36, kTimerCaching = 49,
                         kTimerBadNumber = 51, kTimerAutoCrossFade = 1389;
    static constexpr unsigned kPostInitRetryMs = 200, kLibraryHintRetryMs = 500, kFirstCachingMs = 1000;
    // The tab bar and its commands; selecting a tab by command.
    static constexpr int kIdTabBar = 1396, kCmdTabChanged = 1424, kCmdTabContextMenu = 1425;
    static constexpr int kCmdSelectLibraryTab = 1850, kCmdSelectSamplesTab = 1851, kCmdSelectEffectsTab = 1852,
                         kCmdSelectVideoTab = 1853;
    static constexpr int kCmdUndockVideo = 1777, kCmdDockVideo = 1776, kCmdEnableVideo = 1749;
    static constexpr int kCmdHideInfoBarMessage = InfoBarQueue::kCloseCommand;
    static constexpr int kMessageTutorial = 51;
    static constexpr const char* kNoDeviceTitle = "No Device Connected";
    static constexpr const char* kNoDeviceText = "Vorn was unable to find an audio device. Please make sure that "
                                                 "a device is connected and is currently working.";
    static constexpr const char* kBadNumberText =
        "Please input a nonnegative integer.\nOnly decimal-digital characters (0-9) are accepted.";
    static constexpr const char* kLibraryHintText = "Click here to start adding your music";
    static constexpr const char* kCloseTitle = "Prevent accidental closure";
    static constexpr const char* kCloseQuestion =
        "One or more decks are currently playing. Are you sure you want to quit?";

    // The compact layout, read by the console strip.
    static bool bIsSmallMode;

    // Objects built beside the window; set before Run (not owned, may be null).
    void SetLibraryStore(MainLibraryStore* store) { pLibraryStore = store; }
    void SetMidiMonitorFactory(MainMidiMonitorFactory* factory) { pMidiFactory = factory; }
    void SetFileConverters(MainFileConverters* converters) { pConverters = converters; }
    // The docked panel of a tab (library 0, deck effects 2, video 4) until
    // then a placeholder; set before Run (not owned).
    void SetTabPanel(int tag, MainDockedPanel* panel);

    // The close guard (the tear-down is DestroyDialog, above).
    bool CmCancel() override;
    // Whether the window may close: Safe Live Mode with a deck playing asks.
    static bool MayClose(bool safeMode, bool anyDeckPlaying, const std::function<bool()>& askUser);
    // Start-up after the window shows, and the program's arguments.
    void PostInitDialog();
    void EvRunArguments(const char* const* args, int count);
    // The program's own arguments, handled once the libraries are in (so an
    // effect chain named there is not replaced by the stored one).
    void SetStartArguments(int count, const char* const* args);
    static void OnInstall();
    static void OnInstallWithExe(const char*) { }
    void EvTimer(int id) override;
    // The tab area and the floating panels.
    void LayoutControls(int width, int height) override;
    void RebuildTabbar();
    void RebuildTabs();
    void EvTabChanged();
    void EvTabRightClicked();
    void SelectTabCommand(int tag);
    void OpenFloatingAudioLibrary();
    void HideFloatingAudioLibrary();
    void ToggleAudioLibraryWindow();
    void OpenFloatingSoundClipList();
    void HideFloatingSoundClipList();
    void OpenFloatingEffectChain();
    void HideFloatingEffectChain();
    // Info-bar rows and the tutorial.
    void InfoBarToggleMessageDisplay(unsigned long row, bool show) { m_infoRows.Toggle(int(row), show); }
    void InfoBarShowNextMessage() { m_infoRows.ShowNext(); }
    void CmHideCurrentlyVisibleMessage() { m_infoRows.HideCurrent(); }
    void EvTutorialEvents(int step) { m_tutorial.EvTutorialEvents(step); }
    // Filled by the control enabling of the commands.
    void EnableControls() override { }
    void EvInterWinMessage(int id, long a, long b) override;

    // DJConsoleGUIHost
    bool IsShuffleMode() const override { return bShuffle; }
    bool IsSmallMode() const override { return bIsSmallMode; }
    void CmAutoPlay() override { }
    void CmToggleShuffleMode() override { bShuffle = !bShuffle; }
    bool GetKeyCommand(int command, const char*& text, LKey& key) const override;

    DJConsole& GetConsole() { return *m_console; }
    DJConsoleGUI& GetConsoleStrip() { return m_consoleStrip; }
    DJDeckGUI& GetDeckPanel(int position) { return m_deckPanels[position == 0 ? 0 : 1]; }
    LTabBar& GetTabBar() { return m_tabBar; }
    VSoundClipGUI& GetSoundClipList() { return m_soundClips; }
    VSoundClipBottomPanel& GetSoundClipStrip() { return m_soundClipStrip; }
    MainDockedPanel& GetTabPanel(int tag);
    InfoBarQueue& GetInfoBarQueue() { return m_infoRows; }
    MainTutorial& GetTutorial() { return m_tutorial; }
    MainMidiPending& GetMidiPending() { return m_midiPending; }
    MainMidiMonitor* GetMidiMonitor() { return m_midiMonitor.get(); }
    const MainTabs& GetTabState() const { return m_tabs; }
    bool IsVideoEnabled() const { return bVideoEnabled; }
    bool AreLibrariesLoaded() const { return bLibrariesLoaded; }
    bool IsLibraryLoaded(MainLibraryStore::Kind kind) const { return bLoadedOk[kind]; }
    bool IsCDImportRequested() const { return bCDImportRequested; }
    int GetTracksPlayed() const { return iTracksPlayed; }
    int GetNoDeviceAlertCount() const { return iNoDeviceAlerts; }
    bool bShuffle = false;
    // The audio library holds no track (until the library arrives: always).
    bool bLibraryEmpty = true;
    // ---- end of main window object, start-up, timers, layout, info bar and tutorial

protected:
    // The maker's close-time pages, survey and rating prompt, and the run count.
    void ExitBookkeeping() override;

    // ---- main window object (overridable for tests)
    // Runs an alert; the number of the button chosen.
    virtual short RunAlert(LAlert& alert) { return alert._Run(); }
    // The sound output devices a user can hear (the null output when it is
    // the chosen device or the capture output counts as one).
    virtual int CountUsableOutputDevices() const;
    // ---- end of main window object (overridable for tests)

private:
    void AddMakerMenuItems();

    LInfoBar<LMainWindow> m_infoBar;
    LHelpLinks m_helpLinks;
    void ToggleFloating(VFloatingWindow& window, const char* section, int dockCommand, int undockCommand,
                        const char* record);

    VFloatingPlaylistWindow m_floatingPlaylist;
    VFloatingEffectChainWindow m_floatingEffects;
    VFloatingSoundClipWindow m_floatingSamples;
    void CmEditTrackBPM();

    std::unique_ptr<VBPMManager> m_bpmQueue; // made on first use
    LAboutBox m_aboutBox;

    // ---- main window members
    void InitMainWindow(); // the end of InitDialog
    void InitConsoleAndDecks();
    void InitTabBar();
    void InitDockedPanels();
    void InitRecordFolder();
    void DestroyPanels();
    void SaveLibraries();
    void ShowNoDeviceAlert();
    void ShowBadNumberAlert();
    void EvLibraryHint();
    void ApplyMidiKnob(int id);
    void ShowDockedPanel(int tag, bool show);
    void PanelDocked(int tag, const char* record);
    bool IsFloatingShown(int tag);
    void RefitToScreen();
    int SelectedTag() const;
    // InfoBarQueueHost
    void InfoBarShow(const InfoBarMessage& message) override;
    void InfoBarHide() override;
    bool InfoBarIsShown() const override;
    void InfoBarTimerSet(int id, unsigned ms) override { TimerSet(id, ms); }
    void InfoBarTimerReset(int id) override { TimerReset(id); }
    // MainTutorialHost
    bool IsAudioLibraryEmpty() const override { return bLibraryEmpty; }
    void HideTutorialBubbles() override;
    void TutorialTimerSet(int id, unsigned ms) override { TimerSet(id, ms); }
    void ShowAutoplayPopup() override { m_consoleStrip.EvTutorialAutoplayPopup(); }
    void ShowCrossfadePopup() override { m_consoleStrip.EvTutorialCrossfadePopup(); }
    void ShowBeatStatePopup() override;

    std::unique_ptr<DJConsole> m_console; // before the panels that point into it
    DJConsoleGUI m_consoleStrip;
    DJDeckGUI m_deckPanels[2];
    LTabBar m_tabBar;
    VSoundClipGUI m_soundClips;
    VSoundClipBottomPanel m_soundClipStrip;
    std::unique_ptr<TabPanelPlaceholder> m_placeholders[3]; // library, deck effects, video
    MainDockedPanel* m_tabPanels[3] = {};                    // the same order
    MainLibraryStore* pLibraryStore = nullptr;
    MainMidiMonitorFactory* pMidiFactory = nullptr;
    MainFileConverters* pConverters = nullptr;
    std::unique_ptr<MainMidiMonitor> m_midiMonitor;
    MainMidiPending m_midiPending;
    MainTabs m_tabs;
    bool bLibraryWasFloating = false;
    bool bVideoEnabled = false;
    bool bLibrariesLoaded = false;
    bool bLoadedOk[MainLibraryStore::kKinds] = {};
    bool bCDImportRequested = false;
    bool bFirstRun = false;
    std::vector<std::string> m_startArguments;
    bool bDestroyed = false;
    int iCrossfadeShift;
    int iTracksPlayed;
    int iNoDeviceAlerts = 0;
    InfoBarQueue m_infoRows;
    MainTutorial m_tutorial;
    // ---- end of main window members
};
