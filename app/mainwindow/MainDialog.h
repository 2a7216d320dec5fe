#pragma once
// The application's main window: decks A and B with the console strip
// between them, the tab area under them (audio library, loops and samples,
// deck effects, video) whose panels can float in windows of their own, the
// info bar and the first-run tutorial. It owns the mixing console.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "InfoBarNotes.h"
#include "InfoBarQueue.h"
#include "KeyInput.h"
#include "MainBpmShell.h"
#include "MainCommandIds.h"
#include "MainDeckControls.h"
#include "MainDialogRoles.h"
#include "MainDialogServices.h"
#include "MainEffects.h"
#include "MainInfoBar.h"
#include "MainInputShell.h"
#include "MainLayout.h"
#include "MainLibraryImport.h"
#include "MainLibraryShell.h"
#include "MainMidiPending.h"
#include "MainPrefsShell.h"
#include "MainSaving.h"
#include "MainSettingsProblems.h"
#include "MainShellPorts.h"
#include "MainTimers.h"
#include "MainTrackLoading.h"
#include "MainTrackLoadingShell.h"
#include "MainTutorial.h"
#include "MainVideoShell.h"
#include "MenuState.h"

#include "CommandTable.h"

#include "LPlayList.h"
#include "VAudioLibraryGui.h"

#include "DJDeckPosition.h"

#include "LProcessInterface.h"

#include "DJConsoleNotify.h"

#include "DJConsoleGUI.h"
#include "DJDeckGUI.h"
#include "DJTheme.h"
#include "VFloatingEffectChainWindow.h"
#include "VFloatingPlaylistWindow.h"
#include "VFloatingSoundClipWindow.h"
#include "VLibraryRowIndex.h"
#include "VSoundClipBottomPanel.h"
#include "VSoundClipGUI.h"

#include "LInfoBar.h"
#include "LPaintBackground.h"
#include "LTabBar.h"

#include "LAlert.h"
#include "LInterWinMessageHandler.h"
#include "LKey.h"
#include "LMainWindow.h"
#include "LTimerHandler.h"

#include "LAboutBox.h"
#include "LHelpLinks.h"

class BpmFrontEnd;
class DeckPitch;
class DJConsole;
class DJLibraryAdder;
class DJStereoPanDialog;
class LCutListAudio;
class LItemAttributes;
class LQueuedNotifyDataHandler;
class MainAudioEditor;
class MainAutoplay;
class MainAutoplayDecks;
struct MainComposition;
class MainDeckPitch;
class MainDeckAutoplay;
class DeckCues;
class MainFileSaver;
class MainMixer;
class MidiInputFeature;
class MainSampleList;
class MainSamples;
class Samples;
class MainVideo;
class MainVideoFeature;
class VideoFeature;
class PreferencesApplier;
class SafeLiveMode;
class TabPanelPlaceholder;
class VBPMManager;
struct VBPMResult;
class VLibraryDeckHooks;
class VMidiMonitor;
class VStereoPanDialog;
class VVideoGUI;
struct LCDDBInfo;
struct LDroppedFileData;
struct LDroppedListViewElement;
struct LPRSourceToSink;
struct MainKeysAndMidi;
struct MainTrackProbe;

class MainDialog : public LMainWindow,
                   public LPaintBackground,
                   public DJThemeUser,
                   public DJConsoleNotify,
                   public DJConsoleGUIHost,
                   public LInterWinMessageHandler,
                   public LTimerHandler,
                   public InfoBarQueueHost,
                   public InfoBarNotesHost,
                   public MainTutorialHost,
                   public MainCommand,
                   public MainTimers,
                   public ShellTracks, public ShellCues, public ShellPitchHooks, public ShellLists, public ShellAutoplay,
                   public MainShell, public ShellCommands,
                   public MainKeyShell, public KeyInputControls,
                   public MainBpmLibrary,
                   public MainBpmQueue,
                   public MainLibraryShell,
                   public ShellMixing, public ShellTabs, public ShellEffects, public ShellSampling,
                   public ShellClipTempos, public ShellLibraryEdits, public ShellEditorTempos,
                   public MainPrefsShell,
                   public MainVideoShell,
                   public MainTrackLoadingShell {
public:
    static constexpr const char* kWelcomeMessage =
        "Welcome to Vorn DJ: load a track onto a deck to start mixing.";

    MainDialog();
    ~MainDialog() override;

    // Until the full menu arrives: Quit, the Edit menu on the focused text
    // field, and the shell's Window and Help menus.
    void InitDialog() override;
    void CmSettings() override { m_commandTable.Perform(MainCommand::kPreferences, 0); }
    void Command(int id, int value) override;
    void RunCommand(int id, int value) override;
    void CmHelp() override { DisplayHelpPage("index"); }

    LInfoBar<LMainWindow>& GetInfoBar() { return m_infoBar; }
    // A note in the info bar, in turn with the others (one per cause; the
    // text is the cause when none is given).
    void TellInInfoBar(const std::string& text, const char* cause = nullptr) override;
    InfoBarNotes& GetInfoBarNotes() { return m_notes; }
    const MainSettingsProblems& GetSettingsProblems() const { return m_settingsProblems; }

    const LHelpLinks& GetHelpLinks() const { return m_helpLinks; }
    LAboutBox& GetAboutBox() { return m_aboutBox; }

    void DestroyDialog() override;
    VFloatingPlaylistWindow& GetFloatingPlaylist() { return m_floatingPlaylist; }
    VFloatingEffectChainWindow& GetFloatingEffects() { return m_floatingEffects; }
    VFloatingSoundClipWindow& GetFloatingSamples() { return m_floatingSamples; }
    // ---- end of floating windows

    // ---- main window object, start-up, timers, layout, info bar and tutorial
    // Timers' delays (their ids: MainTimers, a base).
    static constexpr unsigned kPostInitRetryMs = 200, kLibraryHintRetryMs = 500, kFirstCachingMs = 1000;
    // The tab bar.
    static constexpr int kIdTabBar = 1396;
    static constexpr const char* kNoDeviceTitle = "No Device Connected";
    static constexpr const char* kNoDeviceText = "Vorn DJ was unable to find an audio device. Please make sure that "
                                                 "a device is connected and is currently working.";
    static constexpr const char* kBadNumberText =
        "Please input a nonnegative integer.\nOnly decimal-digital characters (0-9) are accepted.";
    static constexpr const char* kLibraryHintText = "Click here to start adding your music";
    static constexpr const char* kCloseTitle = "Prevent accidental closure";
    static constexpr const char* kCloseQuestion =
        "One or more decks are currently playing. Are you sure you want to quit?";

    // The compact layout, read by the console strip.
    static bool s_smallMode;

    // Objects built beside the window; set before Run (not owned, may be null).
    void SetLibraryStore(MainLibraryStore* store) { m_libraryStore = store; }
    void SetFileConverters(MainFileConverters* converters) { m_converters = converters; }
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
    // Files given on the command line or by a later start of the program
    // (absolute paths): added to the library with the first sound loaded on
    // deck A, as a drop on deck A does; effect chains (".ecf") are loaded as
    // from the command line. Held until the libraries are in. No files:
    // the window is brought forward.
    void OpenFiles(const std::vector<std::string>& paths);
    static void OnInstall();
    static void OnInstallWithExe(const char*) { }
    void EvTimer(int id) override;
    // The tab area and the floating panels.
    void LayoutControls(int width, int height) override;
    void RebuildTabbar();
    void RebuildTabs() override;
    void EvTabChanged() override;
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
    int TutorialStep() const override { return m_tutorial.GetStep(); }
    void TutorialEvent(int step) override { EvTutorialEvents(step); }

    // DJConsoleGUIHost
    bool IsShuffleMode() const override;
    bool IsSmallMode() const override { return s_smallMode; }
    void CmAutoPlay() override;
    void CmToggleShuffleMode() override;
    bool GetKeyCommand(int command, const char*& text, LKey& key) const override;

    DJConsole& GetConsole() { return *m_console; }
    DJConsoleGUI& GetConsoleStrip() { return m_consoleStrip; }
    DJDeckGUI& GetDeckPanel(int position) { return m_deckPanels[position == 0 ? 0 : 1]; }
    LTabBar& GetTabBar() override { return m_tabBar; }
    VSoundClipGUI& GetSoundClipList() { return m_soundClips; }
    VSoundClipBottomPanel& GetSoundClipStrip() { return m_soundClipStrip; }
    MainDockedPanel& GetTabPanel(int tag);
    // The docked panel of tag, built first when it is not yet: the hidden
    // deck effects and video panels are built after the first frame, and
    // whoever reaches one before gets it built at once.
    MainDockedPanel& BuildTabPanel(int tag) override;
    bool IsTabPanelBuilt(int tag) const { return m_tabPanelBuilt[TabPanelSlot(tag)]; }
    InfoBarQueue& GetInfoBarQueue() { return m_infoRows; }
    MainTutorial& GetTutorial() { return m_tutorial; }
    MainMidiPending& GetMidiPending() { return m_midiPending; }
    const MainTabs& GetTabState() const { return m_tabs; }
    bool IsVideoEnabled() const override;
    void SetVideoEnabled(bool on);
    // The display in full screen, as the menu shows it.
    bool IsVideoFullscreen() const;
    // The video library, its panels and the video display.
    MainVideo& GetVideo() { return *m_video; }
    // Video's commands and messages (MainVideoFeature.h).
    VideoFeature& GetVideoFeature();
    void ShowVideoTab() override;
    // How far one crossfader step (1563/1564) moves, in percent.
    int GetCrossfadeShift() const override { return m_crossfadeShift; }
    void SetCrossfadeShift(int percent) override { m_crossfadeShift = percent; }
    bool AreLibrariesLoaded() const { return m_librariesLoaded; }
    bool IsLibraryLoaded(MainLibraryStore::Kind kind) const { return m_loadedOk[kind]; }
    bool IsCDImportRequested() const { return m_cdImport.requested; }
    int GetTracksPlayed() const { return m_tracksPlayed; }
    int GetNoDeviceAlertCount() const { return m_noDeviceAlerts; }
    // The audio library holds no track (until the library arrives: always).
    bool m_libraryEmpty = true;
    // ---- end of main window object, start-up, timers, layout, info bar and tutorial
    // ---- command dispatch, messages and menus
    // The window's state that commands, messages and menus read and change.
    using CommandState = MainCommandState;
    CommandState& GetCommandState() { return m_commandState; }
    MainCommandState& State() override { return m_commandState; }

    // Whether the owner of a role's actions is there: every one is in this
    // window; the menu items of an owner that is not are greyed.
    virtual bool Provides(MainRole) const { return true; }
    // The library list the commands act on, and the key map of the menus.
    void SetLibraryView(MainLibraryView* view) { m_libraryView = view; }
    MainLibraryView* LibraryView() const override { return m_libraryView; }
    MainLibraryView* CommandLibraryView() const override { return m_libraryView; }
    void SetKeyMap(MainKeyMap* keys) { m_keyMap = keys; }
    // The engine and the panels the commands work on (a test may attach its own).
    void AttachCommandTargets(DJConsole* console, DJDeckGUI* deckA, DJDeckGUI* deckB, DJConsoleGUI* strip);
    DJConsole* CommandConsole() const override { return m_cmdConsole; }
    DJConsoleGUI* CommandStrip() const override { return m_cmdStrip; }
    LWindow* AlertParent() override { return GetAlertParent(); }
    void StartTimer(int id, unsigned ms) override { TimerSet(id, ms); }
    void StopTimer(int id) override { TimerReset(id); }

    bool DeliverCommand(LCommandRecord& record) override;
    void EnableControls() override;
    void EvInterWinMessage(int id, long a, long b) override;
    // The message ids the window takes (start-up registers them).
    static const std::vector<int>& InterWinMessageIds();
    void RegisterInterWinMessages();

    // The menu bar: "Vorn DJ", Edit, the window's table, Window and Help.
    void RefreshMenu();
    void CheckMenuItems() override;
    void SetCuePointMenuText(int item, unsigned long index, int deck) override;
    void SetCuePointMenuTextDeckA();
    void SetCuePointMenuTextDeckB();
    // The library list's context menu (command 1421).
    void CmContextMenu() override;
    std::vector<ContextMenuRow> ContextMenuRows() const;
    MenuSnapshot CollectMenuSnapshot() const;
    // Safe Live Mode, registered in the command table at construction.
    SafeLiveMode& GetSafeLiveMode();
    // Every command and panel message of the window, the features' and its own.
    const CommandTable& GetCommandTable() const { return m_commandTable; }
    // The window's own commands (MainDialogRows.cpp), registered by the
    // composition beside the features'.
    void RegisterShellRows(CommandTable& table);

private:
    void ShowTab(int tag) override;
    // What the menus read of the sample pads (MainDialogClips.cpp).
    void FillClipMenuSnapshot(MenuSnapshot& s);
    void SetMenuTexts();
    // The Help menu's links and the maker's pages (MainDialog.cpp), again
    // after every rebuild of the bar.
    void AddHelpMenuItems();

    CommandState m_commandState;
    CommandTable m_commandTable;
    MainLibraryView* m_libraryView = nullptr;
    MainKeyMap* m_keyMap = nullptr;
    DJConsole* m_cmdConsole = nullptr;
    DJDeckGUI* m_cmdDecks[2] = { nullptr, nullptr };
    DJConsoleGUI* m_cmdStrip = nullptr;
    // The states last given to the menu items, so a refresh touches only
    // the items that change.
    int8_t m_menuEnabled[MenuState::kIds] = {};
    bool m_menuStateKnown = false;
    bool m_deliveringCommand = false;

public:
    // ---- end of command dispatch, messages and menus
    // ---- effect chains
    // The deck effect chain (kept in "Library/EffectChain.sdf" between runs,
    // exported and imported as ".ecf"), the Deck Effects tab docked in the
    // main window and in its floating window, and the Master Effects window.
    // The Deck Effects tab's tag in the tab bar.
    static constexpr int kDeckEffectsTabTag = 2;

    // The console whose decks play the chain and whose master effects the
    // window edits; null until there is one.
    void SetEffectsConsole(DJConsole* console);
    VSoundProcessChain& GetDeckEffectChain() { return m_effects.deckChain; }
    // The docked tab (the layout places it with PlaceDeckEffectsPanel) and
    // the instance in use (the floating one while its window shows).
    VMultiEffectGUI& GetDeckEffectsPanel() override;
    // The same, as it stands (built or not), for the tab that builds it.
    VMultiEffectGUI& GetDeckEffectsPanelAsIs() { return m_effects.deckPanel; }
    VMultiEffectGUI& GetDeckEffectsInUse() override;
    void PlaceDeckEffectsPanel(int x, int y, int width, int height);
    VFloatingMasterFx& GetFloatingMasterFx() { return m_effects.floatingMasterFx; }
    // "EffectChain.sdf" in the "Library" folder of the user data folder.
    static std::string EffectChainFilePath();
    // "MasterEffectChain.sdf" beside it: the master chain between runs.
    static std::string MasterEffectChainFilePath();
    // Writes the chain; false with a "Write Error" alert (old file kept).
    bool SaveEffectChain(const char* path) const override;
    // Appends the file's entries to the chain; true when it loaded. A read
    // error is told in the bar when readErrorInBar (the start's own file),
    // in a box otherwise.
    bool LoadEffectChain(const char* path, LProcessInterface& job, bool readErrorInBar = false);
    // The fixed chain file, when there is one; at start. True when the chain
    // was read whole (no file counts: the chain is empty).
    bool LoadDJEffectChain(LProcessInterface& job);
    // Writes the fixed chain files; false (old files kept) after a "Write
    // Error". At the quit (no window left) a chain that cannot be written is
    // kept in its recovery copy instead and the log says so, once.
    bool SaveDJEffectChain() const;
    // The recovery copies: the settings folder, often on another disk than
    // the data folder. The next start loads a copy in place of the chain
    // file, writes the file again and tells it in the info bar.
    static std::string EffectChainRecoveryPath();
    static std::string MasterEffectChainRecoveryPath();
    // Loads an ".ecf" named at start-up (or imported); false for other files.
    bool LoadEffectChainArgument(const char* path) override;
    std::string StoredChainPath(bool master, bool recovery) const override;
    bool IsDestroyed() const override { return m_destroyed; }
    // The chains and their panels, for the effects' commands.
    MainEffectsState& GetEffectsState() { return m_effects; }

private:
    void InitEffects();
    void DestroyEffects();

    MainEffectsState m_effects; // MainEffects.h

public:
    // ---- end of effect chains
    // ---- keys and MIDI
    // Fills the keyboard and MIDI command lists from the settings and joins
    // the keyboard's keys to the menus' key table (the floating windows map
    // keys through it). InitKeysAndMidi runs it, takes the wheel and starts
    // the MIDI monitor; called once from InitDialog.
    void DefineKeyCommands() const;
    void InitKeysAndMidi();
    // (Re)starts MIDI input on the controller "MidiControl" names; nothing
    // when it is empty or "None". InitKeysAndMidi calls this, and the
    // preferences after the MIDI page was confirmed.
    void StartMidiMonitor() override;
    void StopMidiMonitor() override;
    VMidiMonitor* GetMidiInputMonitor() const;
    bool EvKeyDown(LKey key) override;
    bool EvKeyRepeat(LKey key) override;
    bool EvKeySelectAll();
    bool EvKeySearch();
    void EvMouseWheel(int x, int y, int delta);
    // The shortcuts' state (message 41) and the MIDI scratch modes and
    // events (message 10), registered in the command table at construction.
    KeyInput& GetKeyInput();
    MidiInputFeature& GetMidiInput();
    // MainKeyShell
    void PadSelectionChanged() override;
    bool IsVideoFullScreen() override;
    void LeaveVideoFullScreen() override;
    VVideoGUI& VisibleVideoList() override;
    bool MidiScratchMode(int deck) const override;
    void TurnOnMidiScratchMode(int deck) override;
    void BeginMidiScratch(int deck) override;
    void EndMidiScratchMode(int deck) override;

private:
    std::unique_ptr<MainKeysAndMidi> m_keysAndMidi; // MainDialogKeysAndMidi.h

public:
    // ---- end of keys and MIDI
    // ---- audio library: "library.xml" shown in the "Audio Library" tab
    // (tag 0) and in the floating library window. The tab's pane is made by
    // InitAudioLibraryPanel in the host the layout gives it.
    static constexpr int kAudioLibraryTabTag = 0;
    static constexpr unsigned kPlayCountRefusedMs = 100;
    static constexpr int kMaxPlayCount = 2147483646;
    LPlayList& GetAudioLibrary() override { return m_audioLibrary; }
    VAudioLibraryGui& GetAudioLibraryGui() { return m_audioLibraryGui; }
    // The panel shown now: the floating window's while it is shown.
    VAudioLibraryGui& GetVisibleLibraryGui() override;
    long FirstSelectedLibraryRow() const override;
    // Makes the tab's panel; the menus read the visible panel's list from
    // here on unless another view was set.
    bool InitAudioLibraryPanel(LWindow& host);
    // Another answer to the library's questions (null: the window's own,
    // installed when the window is built).
    void SetLibraryDeckHooks(VLibraryDeckHooks* hooks);
    // The messages of the library panels (14, 38, 39, 46, 64); false for
    // another id.
    bool HandleAudioLibraryMessage(int id, long a, long b);
    // "library.xml" in setting "LibraryPath" (default "Library" in the
    // user data folder).
    static std::string GetLibraryFilePath();
    // Where a quit that could not save the library keeps its last state: the
    // settings folder, often on another disk than the data folder. The next
    // start adds its tracks back and says so.
    static std::string GetLibraryRecoveryPath();
    static constexpr const char* kLibraryRestoredText =
        "The audio library could not be saved when Vorn DJ last quit";
    // A file of that name in the settings folder.
    static std::string RecoveryPathOf(const char* name);
    void LoadDJLibrary(LProcessInterface& job);
    void RestoreLibraryRecovery(LProcessInterface& job);
    // False (and the old file kept) when the write failed or the library
    // was never read successfully; error says why.
    bool SaveDJLibrary(std::string* error = nullptr) const;
    // Each file read whole at start-up is written again within seconds of a
    // change (MainDialogSaving.cpp); which: a MainLibraryStore kind (the
    // audio library, the deck chain) or -1 (the master chain). Null before
    // the files were read or for a file that was not read whole.
    MainFileSaver* GetFileSaver(int which);
    // The library changed in a way the user expects kept at once: written
    // by its saver now (on its thread), or here before the saver runs.
    void LibraryChanged() override;
    bool IsAudioLibraryLoaded() const { return m_audioLibraryLoaded; }
    bool LoadPlayList(LProcessInterface& job, const char* path, bool alert);
    LProcessResult LoadPlayListItem(LProcessInterface& job, LPlayItem& item);
    bool IsFileDuplicate(const LPlayList& list, const char* path) const;
    int FindTrackInLibrary(const char* path, bool* matchedCachedCopy) const override;
    void CheckPlaylistFilesValid(LPlayList& list) override;
    void CmSetTrackComment(int row, const char* text) override;
    void CmSetTrackPlaycount(int row, const char* text) override;
    void IncreasePlayCount(int row) override;
    void CmLVEditPlaycountWithDialog(VAudioLibraryGui& gui, int row) override;
    void CmLVEditCommentWithDialog(VAudioLibraryGui& gui, int row) override;
    void CmOpenTrackLocation() override;
    // Lets the user choose a new file for item (filter as the open dialog
    // takes it, null for all files); false when cancelled.
    bool ResolveFilePath(LPlayItem& item, const char* filter);
    void CmResolveSelectedFilePaths(LWindow& window, int listId, LPlayList& list, const char* filter) override;
    void CmResolveSelectedLibraryPaths() override;
    void RefreshAudioLibrary() override;
    void ShowFeedToColumn(bool on) override;
    VSoundClipGUI& SoundClipsInUse() override;
    void MoveAudioPlaylistItems(int from, int to) override;
    void CmAudioSortCompleted() override;
    // The selected rows' items of the visible panel, in row order.
    std::vector<LPlayItem*> GetSelectedLibraryItems() override;
    int GetSelectedLibraryCount();
    void CmRemoveSelectedPlaylistFiles() override;
    bool DeleteTrackFromIterator(LPlayItem*& item, bool& autoplayAffected);
    void UpdateAudioLibraryAfterDelete(bool selectLast, bool autoplayAffected);
    void CmClearFiles() override;
    // A deck's library track is named by one id, the loaded item id of the
    // command state, which every sort, move and removal carries along.
    int GetDeckRow(int deck) const { return deck == 0 || deck == 1 ? int(m_commandState.loadedItem[deck]) : -1; }
    void SetDeckRow(int deck, int row);
    // The id of the library item that holds the track playing in the deck,
    // checked against the deck's file before anything is written to it (and
    // found again by that file when the id went stale); -1 when the deck
    // holds no library track. A track that has left the library gives -1 and
    // is told once on the info bar, naming what was not saved (what).
    long DeckLibraryId(int deck, const char* what) override;
    LPlayItem* DeckLibraryItem(int deck, const char* what);

    // Adding and exporting (MainDialogLibraryImport.cpp).
    static constexpr int kInfoRowCDHint = 4;
    static constexpr int kInfoRowUnsupported = 5;
    static constexpr int kMaxCDHints = 3;
    // One audio file after the duplicate check (a duplicate answers 0), and
    // without it; a file decks cannot read is stored under its cached copy.
    LProcessResult LoadSingleFile(LProcessInterface& job, const char* path);
    LProcessResult LoadSingleTrackToLibrary(LProcessInterface& job, const char* path);
    // Adds the track of path (kept as itemPath, its cached copy when it has
    // one) with what was found of it.
    void AddTrackToLibrary(const char* path, const char* itemPath, const MainTrackProbe& found);
    // The tags of the tracks read without them, read in the background and
    // shown as they come; stopped when the window goes.
    void StartReadingTags();
    void ShowReadTags();
    // How many of them were read, in the info bar (one entry, its count
    // changed in place).
    void TellTagsRead();
    void StopReadingTags();
    // Audio CD import (MainDialogCD.cpp).
    void CmAddCD() override;
    // Where imported CD tracks are kept: "Vorn" in the user's music folder
    // (the recordings' default folder too), each disc in a folder of its own.
    static std::string CDImportFolder();
    void ImportRippedCDTracks(const std::vector<LCutListAudio>& lists, const std::vector<std::string>& titles,
                              const LCDDBInfo& disc);
    void LoadSingleCDTrack(const LCutListAudio& list, const char* title, const char* path, const LCDDBInfo* disc);
    // A duplicate, told to the user unless the setting says not to.
    bool IsFileDuplicateWithAlert(const LPlayList& list, const char* path, bool audio);
    void CmBrowseLoadFiles() override;
    void CmBrowseLoadFolder() override;
    void CmBrowseLoadPlaylist() override;
    void CmExportAudioPlaylist() override;
    void CmBrowseItunesPlaylists() override;
    void EvFilesDroppedOnPlaylist(LDroppedFileData& files) override;
    // The library's part in a finished add: selection memory, search,
    // views, autoplay control, tutorial and the BPM scan.
    void AfterTracksAdded(bool clearSearch);
    // Keeps where the running add's tracks begin, for AfterTracksAdded.
    void NoteTrackAdded(const LPlayItem& item);
    int GetCDHintCount() const { return m_cdImport.hints; }
    // What the add jobs ask of this window.
    DJLibraryAdder& GetLibraryAdder();

    // What one add job did with the files it met (MainLibraryImport.h).
    using AddTally = MainAddTally;
    static std::string AddTallyText(const AddTally& tally);
    // A folder import names its folder in this file while it runs, so a
    // kill leaves it behind; the next start tells the user and removes it.
    static std::string UnfinishedImportPath();
    void ReportUnfinishedImport();

private:
    LPlayItem* LibraryItemOfRow(VAudioLibraryGui& gui, int row);
    MainLibraryImportState m_import; // MainLibraryImport.h
    std::unique_ptr<MainLibraryView> m_ownLibraryView;
    MainCDImportState m_cdImport; // MainLibraryImport.h
    bool IsLibraryOnScreen();
    void ShowAudioLibraryTab();
    LWindow* GetAlertParent();

    LPlayList m_audioLibrary;
    VAudioLibraryGui m_audioLibraryGui { VAudioLibraryGui::kDockedListId, VAudioLibraryGui::kDockedSection };
    bool m_audioLibraryLoaded = false;
    // The deck's track was removed from the library while it stayed loaded:
    // writes to it are refused and said so.
    bool m_deckTrackLeft[2] = { false, false };
    void DeckTrackLeftLibrary(int deck);
    void ForgetDeckTrackLeft(int deck) override;
    // The decks, autoplay and the BPM queue as the library sees them
    // (MainDialogLibraryHooks.cpp).
    void StartSavers();
    // The effect chains' savers end after any write still running; the
    // library's saver is left for its last write.
    void StopSavers();
    // The quit's last library write, on the saver's worker (false: there is
    // no saver and SaveLibraries writes it), and the wait for it at the end,
    // which writes it here, or keeps it for the next start, when it failed.
    bool FinishLibrarySave();
    void EndLibrarySave();
    // Clear Cache keeps the files the library holds as its tracks' own.
    void InstallHeldFileTest();
    // A file could not be written (ok false) or was written again (ok true).
    void ShowSaveState(const char* what, bool ok, const std::string& error);
    MainSavingState m_saving; // MainSaving.h
    friend class MainWindowLibraryHooks;
    void InitLibraryHooks();
    std::unique_ptr<VLibraryDeckHooks> m_ownLibraryHooks;
    VLibraryDeckHooks* m_libraryHooks = nullptr;

public:
    // ---- end of audio library
    // ---- deck transport, cue points and beat loops, pitch, sync, scratch and crossfade
    // Every deck and mixer control acts on the console here, behind the
    // window's guards (Safe Live Mode, autoplay), and then brings the deck
    // panels, the console strip, the sync display and the menus up to date.
    static constexpr const char* kAutoplayManualTip = "Disable Autoplay to enable manual mixing.";
    static constexpr const char* kSaveLoopTitle = "Save Loop To Sample";
    static constexpr const char* kSaveLoopFilter = "Vorn DJ Sample (*.wav)";
    static constexpr const char* kSaveLoopProgress = "Saving Loop";
    static constexpr const char* kSaveLoopFailedTitle = "Save failed";
    static constexpr const char* kSaveLoopFailedText =
        "Error occured while saving loop, please make sure you have input file name correctly.";
    static constexpr int kPitchCentre = 500;

    // The crossfade's clock and the saved loops' clip target (MainDeckControls.h).
    using DeckClock = MainDeckClock;
    using DeckClipTarget = MainDeckClipTarget;
    // Not owned; null gives the defaults (the steady clock, the console's
    // clip list, no pan editor).
    void SetDeckClock(DeckClock* clock) { m_deck.clock = clock; }
    void SetDeckClipTarget(DeckClipTarget* target) { m_deck.clipTarget = target; }
    void SetDeckPanDialog(DJStereoPanDialog* dialog) { m_deck.panDialog = dialog; }
    const MainDeckControlsState& GetDeckControls() const { return m_deck; }

    // Transport and mixer (MainDialogDeckTransport.cpp).
    // A deck is 0 (A) or 1 (B) here; the engine's position only where the
    // engine is called.
    void CmPlayDeck(int deck) override;
    void CmPauseDeck(int deck);
    void CmDeckCuePause(int deck, unsigned long cue);
    void DeckSeek(int position, DJDeck* deck) override;
    void CmResetDeck(int deck);
    void CmClearDeck(int deck);
    void CmDeckClearGUI(int deck);
    void ClearDeckView(int deck) override { CmDeckClearGUI(deck); }
    DJDeck* OwnConsoleDeck(int deck) override;
    void StopDeckConverting(int deck) override;
    LdB<signed char> GetDeckVolume(int deck) const;
    void EvStopAudioPlayback() override;
    void djcntfLevel(const LDBMultiChannel<LdB<signed char>>& levels, DJDeckPosition position) override;
    void djcntfStop() override;
    void djcntfTime() override { }
    void djcntfFreeSlave(DJDeck& deck) override;
    void djcntfDeckPitchUpdate(DJDeck& deck) override;
    void djcntfSoundClipStop(unsigned long id) override;
    // The cue-point menu texts of one deck.
    void RefreshCueMenuTexts(int deck) override;

    // Cue points and beat loops (the deck cues feature, cues/; what it asks
    // of the window in MainDialogDeckCues.cpp).
    DeckCues& GetDeckCues();
    void CmSaveDeckLoop(int deck);
    void SaveCuePoint(int itemId, DJDeck& deck, unsigned long n) override;
    void SaveDeckCueBeatLoop(int itemId, unsigned long n, int value) override;
    void UpdateAllCuePoints(int itemId) override;
    void SaveDeckLoop(int deck) override { CmSaveDeckLoop(deck); }
    // The loop running on the deck written to path (through a temporary
    // file renamed when whole); the job's result, no file unless 0.
    LProcessResult SaveDeckLoopToFile(DJDeck& deck, const char* path);

    // Pitch, sync and scratch, registered in the command table at
    // construction (MainDeckPitch.h).
    DeckPitch& GetDeckPitch();
    // The BPM commands of the library and the decks (MainBpmFeature.h).
    BpmFrontEnd& GetBpmFrontEnd();
    // The crossfader, the decks' channels, the outputs, recording and the
    // microphone (MainMixer.h).
    MainMixer& GetMixer();
    void TellTutorial(int step) override;

protected:
    // The save dialog of "Save Loop To Sample": false when cancelled.
    virtual bool BrowseLoopSavePath(std::string& path);
    // The copy of a saved loop under its progress dialog.
    virtual LProcessResult RunLoopSaveJob(LPRSourceToSink& job);

private:
    DJDeck* EngineDeck(int deck) const override;
    DJDeckGUI* DeckPanel(int deck) const override;
    // The guards; true when the action is refused (the tip shown).
    bool RefusedByStartStopGuard(int deck) override;
    bool RefusedAsUnsafeDeck(int deck) override;
    bool RefusedByAutoplay(bool anyMode) override;
    void ShowAutoplayManualTip() override;
    // The deck panel's clock and waveform and the sync display at the
    // deck's play position.
    void RefreshDeckView(int deck) override;
    void SyncDisplayTiming(int deck, int samples) override;
    void ShowDeckTransportState(int deck) override;
    // A cue point set or cleared: its button, the library item, the menu.
    void CuePointChanged(int deck, unsigned long n) override;
    LPlayItem* LibraryItemById(int itemId);
    void IncreaseLoadedPlayCount(int itemId) override;

    MainDeckControlsState m_deck; // MainDeckControls.h
    // The features, built at construction over their window adapters, each
    // registering its rows in the command table (MainComposition.h).
    std::unique_ptr<MainComposition> m_features;

public:
    // ---- end of deck transport, cue points and beat loops, pitch, sync, scratch and crossfade

    // ---- autoplay
    // Autoplay and beat-matched autoplay (MainDialogAutoplay.cpp, the rules in
    // MainAutoplay): made on first use over the console, the deck panels and
    // the audio library; its commands and timer 5's tick go through
    // DeckAutoplay (MainDeckAutoplay.h).
    MainAutoplay& GetAutoplay();
    int AutoplayMode() override;
    void SetAutoPlay(bool on) override;
    void CmAutoplaySkipPlayingDeck(bool loadNext);
    // A user's load during autoplay (onto the playing deck the playing role
    // is handed over first); false when autoplay does not take it.
    bool CmAutoplayLoadTo(int deck, int id);
    // After library rows were removed while autoplay is on (the library's
    // deck hooks call it).
    void RepairAutoplayAfterDelete();
    // The decks autoplay drives (null: the console's own, loading straight
    // from the library) and the clock of its fades (null: monotonic).
    void SetAutoplayDecks(MainAutoplayDecks* decks);
    void SetAutoplayClock(std::function<int64_t()> clock);

    short RunAutoplayAlert(LAlert& alert) { return RunAlert(alert); }
    std::unique_ptr<MainAutoplayParts> MakeAutoplayParts() override;
    bool AutoplayFeedToOn() const override;

    // ---- end of autoplay

    // ---- preferences
    // The sheet and applying what it changed (MainPreferencesFeature.h).
    PreferencesApplier& GetPreferences();
    void ShowChangedKeys() override;
    void LibraryFolderChanged() override;
    void ClearLoadedDeck(int deck) override;
    LWindow& PreferencesParent() override { return *this; }

protected:
    // The sheet itself and the device-change question (tests script both).
    bool RunSettingsSheet(unsigned long page, bool& libraryChanged) override;
    void RunDeviceChangeAlert(LAlertWithButtonTextAndCheckBox& alert) override { alert.Run(this); }

public:
    // ---- end of preferences

protected:
    // The maker's close-time pages, survey and rating prompt, and the run count.
    void ExitBookkeeping() override;

    // ---- main window object (overridable for tests)
    // Runs an alert; the number of the button chosen.
    short RunAlert(LAlert& alert) override { return alert._Run(); }
    // The sound output devices a user can hear (the null output when it is
    // the chosen device or the capture output counts as one).
    int CountUsableOutputDevices() const override;
    // Starts a maker's program by its command id, or the companion editor
    // (on its own, or on the selected track).
    virtual void LaunchProgram(int command);
    // ---- end of main window object (overridable for tests)

private:
    void AddMakerMenuItems();

    MainInfoBar m_infoBar;
    InfoBarNotes m_notes;
    MainSettingsProblems m_settingsProblems;
    LHelpLinks m_helpLinks;
    void ToggleFloating(VFloatingWindow& window, const char* section, int dockCommand, int undockCommand,
                        const char* record);

    VFloatingPlaylistWindow m_floatingPlaylist;
    VFloatingEffectChainWindow m_floatingEffects;
    VFloatingSoundClipWindow m_floatingSamples;

    LAboutBox m_aboutBox;

    // ---- main window members
    void InitMainWindow(); // the end of InitDialog
    void InitConsoleAndDecks();
    void InitTabBar();
    void InitDockedPanels();
    void InitRecordFolder();
    void DestroyPanels();
    void SaveLibraries(bool audioLibraryBySaver = false);
    void ShowNoDeviceAlert();
    void ShowBadNumberAlert();
    void EvLibraryHint();
    void ApplyMidiKnob(int id);
    void ShowDockedPanel(int tag, bool show);
    void PanelDocked(int tag, const char* record);
    bool IsFloatingShown(int tag) override;
    void RefitToScreen();
    int SelectedTag() const override;
    // InfoBarQueueHost
    void InfoBarShow(const InfoBarMessage& message) override;
    void InfoBarHide() override;
    bool InfoBarIsShown() const override;
    void InfoBarTimerSet(int id, unsigned ms) override { TimerSet(id, ms); }
    void InfoBarTimerReset(int id) override { TimerReset(id); }
    // InfoBarNotesHost
    void NoteShow(const InfoBarNote& note) override;
    void NoteHide() override { m_infoBar.Hide(); }
    bool NoteBarShown() const override { return m_infoBar.IsShown(); }
    bool NoteBarReady() const override;
    void NoteServeSoon() override;
    // MainTutorialHost
    bool IsAudioLibraryEmpty() const override { return m_libraryEmpty; }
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
    bool m_tabPanelBuilt[3] = {};
    bool m_tabPanelsBuildable = false; // from the window's set-up until its tear-down
    bool m_tabPanelPlaced[3] = {};
    MainRect m_tabPanelPlace[3];       // where the layout put each
    static int TabPanelSlot(int tag);
    void PlaceTabPanel(int tag, const MainRect& place);
    std::unique_ptr<MainVideo> m_video;
    MainLibraryStore* m_libraryStore = nullptr;
    MainFileConverters* m_converters = nullptr;
    MainMidiPending m_midiPending;
    MainTabs m_tabs;
    bool m_libraryWasFloating = false;
    bool m_librariesLoaded = false;
    bool m_loadedOk[MainLibraryStore::kKinds] = {};
    bool m_firstRun = false;
    std::vector<std::string> m_startArguments;
    std::vector<std::string> m_openFiles;
    bool m_destroyed = false;
    int m_crossfadeShift;
    int m_tracksPlayed;
    int m_noDeviceAlerts = 0;
    InfoBarQueue m_infoRows;
    MainTutorial m_tutorial;
    // ---- end of main window members

    // ---- the window's own command handlers
    std::unique_ptr<MainLibraryStore> m_ownStore;
    std::unique_ptr<MainKeyMap> m_ownKeyMap;
    std::unique_ptr<MainDockedPanel> m_effectsTab;
    std::unique_ptr<MainDockedPanel> m_libraryTab;
    // ---- end of the window's own command handlers

public:
    // ---- loading tracks, track cache, BPM front end and drag and drop
    // (MainDialogLoad.cpp, MainDialogConvert.cpp, MainDialogBpm.cpp,
    // MainDialogDrag.cpp). Tracks reach a deck only through CmAddTrackToDeck
    // (users) or CmAddValidFileToDeck (autoplay); converters and BPM workers
    // answer through queued notifications on the main thread.
    static constexpr int kConverterBackground = 2; // the third converter: library caching
    static constexpr unsigned kCachingBusyMs = 10000, kCachingIdleMs = 30000, kCachingSliceMs = 20;
    // Items checked per timer-49 run; the rest follow kCachingSliceMs later.
    static constexpr std::size_t kCachingSliceItems = 2000;
    static constexpr int kDetailedWaveId = 1001, kOverviewWaveId = 1002;
    static constexpr const char* kCannotFindFileFormat = "Cannot find file %s\nThe file may have been deleted or renamed";

    void CmAddTrackToDeck(int deck, int id) override;
    bool EvAddDeckMessage(int deck);
    bool CmAddValidFileToDeck(int deck, int id);
    void CmLoadAudioPlaylistTrackToDeck(int deck, int id) override;
    void LoadFileToDeck(int deck, const char* path, int id, LItemAttributes& attributes);
    void fcntfComplete(int result, const char* path, int deck, int id);
    void EvQueuedNotifyData(uint32_t id, const void* data, uint32_t size);
    bool IsConvertingInDeck(int deck, int id);
    int FindFreestDeck() override;
    int GetLastLoadedDeck() const override { return m_loading.lastLoadedDeck; }
    // The converters (0 deck A, 1 deck B, 2 background); tests swap in fakes.
    MainDeckConverter& GetDeckConverter(int index) { return *m_loading.converters[index == 0 || index == 1 ? index : 2]; }
    void StopConverting(int deck) override { GetDeckConverter(deck).StopConverting(); }
    void SetDeckConverter(int index, std::unique_ptr<MainDeckConverter> converter);
    LQueuedNotifyDataHandler& GetLoadNotifyHandler() override;
    void SetAutoplayLoading(MainAutoplayLoading* autoplay);
    void SetLibraryDropTarget(MainLibraryDropTarget* target);
    void SetClipAdder(MainClipAdder* clips);

    // The track cache (timer 49, command 1866, the temporary copies).
    unsigned StartBackGroundConverting();
    bool CanAnySelectedTracksBeCached();
    void CmCacheSelectedFiles() override;
    bool CacheFile(LProcessInterface* progress, LPlayItem& item);
    void DeleteTmpWavFiles() const;

    // The BPM queue's front end.
    VBPMManager& GetBPMQueue() override;
    void RequeueEditedTrack(const char* path, bool deckPriority) override;
    // The whole library's tracks without a tempo go to the background scan.
    void StartBPMCalculation() override;
    // Those from order index first on (the tracks an add appended), a slice
    // at a time; later calls widen the range still to do.
    void QueueTemposFrom(std::size_t first);
    void QueueTempoSlice();
    void StopQueueingTempos();
    void BPMRestartCalculation(const char* path, int id, LItemAttributes& attributes);
    void UpdateHashtableWithStoredBPM(const char* path, LItemAttributes& attributes);
    // userEdited: whether the track's record carries the user's tempo; -1
    // looks it up in the database.
    void fcntfBPMDone(double bpm, int offset, int sampleRate, const char* path, int userEdited = -1) override;
    // A result from a worker: shown now; the queue's scheduler runs once
    // for every result received meanwhile (timer kTimerBPMResults).
    void ReceiveBPMResult(const VBPMResult& result);
    // The queue's scheduler (and with showProgress the progress column) runs
    // once, soon, for every call made meanwhile: tracks queued one by one
    // start together.
    void ScheduleBPMQueue(bool showProgress);
    void RunBPMSchedulerOnce();
    void ApplyBPMResult(double bpm, int offset, int sampleRate, const char* path, int userEdited);
    void RemoveClipsFromBPMQueue(const int* clipIds);
    bool MeasureClipTempo(const char* path, double& bpm, int& offset, int& sampleRate) override;
    void CmUpdateBPMProgress();

    // Drag and drop onto the decks and the lists.
    bool EvDragStarted(LDroppedListViewElement element);
    bool EvDragging(LDroppedListViewElement element);
    void EvDropListViewElement(LDroppedListViewElement& element);
    void EvDragStopped();
    void EvDropFiles(LDroppedFileData& files);
    // Every file to the library; the first playable one onto the deck.
    void DropFilesOnDeck(int deck, LDroppedFileData& files);
    void AddDroppedFilesToLibrary(LDroppedFileData& files);
    void EvTrackDragging(int x, int y) override;
    void EvTrackDragFinish(int x, int y) override;
    // x, y in screen coordinates.
    bool OverDeckControl(DJDeckGUI& panel, int control, int x, int y);
    bool IsOverSoundClipList(int x, int y);
    // The deck (0, 1) whose waveforms lie under the screen point, else 9.
    int DeckUnderPoint(int x, int y);

protected:
    // The BPM edit dialog and the alerts with a check box (tests answer them).
    bool RunBPMEditDialog(LWindow* parent, const char* path, double& bpm, int& offset) override;
    void RunCheckBoxAlert(LAlertWithButtonTextAndCheckBox& alert, const LWindow* parent) override;
    // The pointer's screen position (tests place it).
    virtual void GetGlobalMouse(int& x, int& y);

private:
    void InitTrackLoading();
    void InitDropTargets();
    LPlayItem* FindLibraryItem(int id) const override;
    LWindow* LoadAlertParent();
    LWindow& DialogWindow() override { return *this; }
    void ShowLoadAlert(const char* text, const char* caption, short type);
    void SetLibraryCell(int id, int column, const char* text) override;
    void ClearDeckForEdit(int deck) override;
    void ShowBPMColumn(int id, double bpm) override;
    void MarkDeckLoadPending(int deck);
    void ClearDeckForLoad(int deck);
    void ApplyDeckBPM(int deck, double bpm, int offset) override;
    bool IsDeckFree(int deck);
    int SelectedLibraryItemId() override;
    void LoadDroppedRows(int deck);
    void SetDragLook(bool on);
    void SetDeckHighlights(int deck, int control);

    void InitWindowDropTargets();

    MainTrackLoadingState m_loading; // MainTrackLoading.h
    VLibraryRowIndex m_libraryRows;  // SetLibraryCell's look-ups
    // ---- end of loading tracks, track cache, BPM front end and drag and drop
    // ---- sound clips and the companion editor (MainSampleList, MainAudioEditor)
public:
    MainSampleList& GetSampleList() override { return *m_sampleList; }
    MainAudioEditor& GetAudioEditor() override { return *m_audioEditor; }
    int DeckVolumeDb(int deck) const override;
    void ForgetClipTempos(const int* ids) override;
    // The pads' and the sample list's commands (MainSamples.h).
    Samples& GetSamples();

private:
    std::unique_ptr<MainSampleList> m_sampleList;
    std::unique_ptr<MainAudioEditor> m_audioEditor;
    // ---- end of sound clips
    // ---- pan dialog
public:
    // The deck panels' stereo pan curve dialog, previewing through the
    // console's main output player; made by InitDialog.
    void InitPanDialog();
    VStereoPanDialog* GetStereoPanDialog() { return m_panDialog.get(); }

private:
    std::unique_ptr<VStereoPanDialog> m_panDialog;
    // ---- end of pan dialog
};
