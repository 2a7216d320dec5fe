#pragma once
// What the window's shell lends the adapters that give the features their
// ports: small interfaces the shell implements, so an adapter sees the parts
// of the window it works on and nothing else of it. An adapter takes the
// ones it needs through its constructor; the composition hands it the shell.

#include <string>

class DJConsole;
class DJConsoleGUI;
class DJDeck;
class DJDeckGUI;
class LAlert;
class LPlayItem;
class LTabBar;
class LWindow;
class MainAudioEditor;
class MainLibraryView;
class MainSampleList;
class VBPMManager;
class VMultiEffectGUI;

// The window's state that commands, messages and menus read and change.
struct MainCommandState {
    bool safeLiveMode = false;
    bool midiScratchMode[2] = { false, false };
    int crossfaderPosition = 50; // 0 full deck A, 100 full deck B
    long loadedItem[2] = { -1, -1 }; // library item id in each deck, -1 none
    int autoplayMode = 0; // 0 off, 1 starting, 2 on
    bool keyShortcutsEnabled = true; // false while a library cell is edited
};

// The engine the commands work on and the panels that show it; null before
// the window has them (or when a test window leaves one out).
class ShellDecks {
public:
    virtual DJConsole* CommandConsole() const = 0;
    virtual DJConsoleGUI* CommandStrip() const = 0;
    virtual DJDeck* EngineDeck(int deck) const = 0;
    virtual DJDeckGUI* DeckPanel(int deck) const = 0;
    // The deck's panel, the sync display and the menus brought up to date.
    virtual void RefreshDeckView(int deck) = 0;
    virtual void SyncDisplayTiming(int deck, int samples) = 0;
    virtual void ShowDeckTransportState(int deck) = 0;
    virtual void DeckSeek(int position, DJDeck* deck) = 0;
    // A conversion of a track onto the deck stopped (nothing when none runs).
    virtual void StopConverting(int deck) = 0;

protected:
    ~ShellDecks() = default;
};

// The window's guards in front of deck commands: each says no (and shows
// why) when the command must not run now.
class ShellGuards {
public:
    virtual bool RefusedByStartStopGuard(int deck) = 0;
    virtual bool RefusedAsUnsafeDeck(int deck) = 0;
    virtual bool RefusedByAutoplay(bool anyMode) = 0;
    virtual void ShowAutoplayManualTip() = 0;

protected:
    ~ShellGuards() = default;
};

// The menu bar's states and texts.
class ShellMenus {
public:
    virtual void EnableControls() = 0;
    virtual void CheckMenuItems() = 0;
    virtual void RefreshCueMenuTexts(int deck) = 0;
    virtual void SetCuePointMenuText(int item, unsigned long index, int deck) = 0;

protected:
    ~ShellMenus() = default;
};

// The info bar and the alerts.
class ShellStatus {
public:
    // A note in the info bar, in turn with the others (one per cause).
    virtual void TellInInfoBar(const std::string& text, const char* cause = nullptr) = 0;
    // Runs an alert; the number of the button chosen.
    virtual short RunAlert(LAlert& alert) = 0;
    // The window an alert belongs to: a floating library window while it
    // shows, else the main window.
    virtual LWindow* AlertParent() = 0;

protected:
    ~ShellStatus() = default;
};

// The window's timers (ids: MainTimers).
class ShellTimers {
public:
    virtual void StartTimer(int id, unsigned ms) = 0;
    virtual void StopTimer(int id) = 0;

protected:
    ~ShellTimers() = default;
};

// The one way keys and controllers run a command: the id goes through the
// command table as the window's own command, as a menu item's does (under
// the crash marker, the enabled states refreshed once after it), without a
// detour through the toolkit's command delivery.
class ShellCommands {
public:
    virtual void RunCommand(int id, int value) = 0;

protected:
    ~ShellCommands() = default;
};

// Everything the shell lends, for the composition to hand out.
class MainShell : public ShellDecks, public ShellGuards, public ShellMenus, public ShellStatus, public ShellTimers {
public:
    virtual MainCommandState& State() = 0;

protected:
    ~MainShell() = default;
};

#include <memory>
#include <vector>

class LPlayItem;
class VSoundClipGUI;
struct MainAutoplayParts;

// The library track each deck holds and the window's own console, as the
// deck features reach them.
class ShellTracks {
public:
    // The library item of the deck's track, -1 for none (a track that left
    // the library is told once, naming what was not saved).
    virtual long DeckLibraryId(int deck, const char* what) = 0;
    virtual void IncreaseLoadedPlayCount(int itemId) = 0;
    // A deck of the console the window owns; null before it has one.
    virtual DJDeck* OwnConsoleDeck(int deck) = 0;
    // The deck's running conversion stopped (when there are converters).
    virtual void StopDeckConverting(int deck) = 0;
    // The deck's panel and the sync display emptied after a clear.
    virtual void ClearDeckView(int deck) = 0;

protected:
    ~ShellTracks() = default;
};

// Cue points and loops as the track's library item keeps them.
class ShellCues {
public:
    // A cue point set or cleared: its button, the library item, the menu.
    virtual void CuePointChanged(int deck, unsigned long n) = 0;
    virtual void SaveCuePoint(int itemId, DJDeck& deck, unsigned long n) = 0;
    virtual void SaveDeckCueBeatLoop(int itemId, unsigned long n, int value) = 0;
    virtual void UpdateAllCuePoints(int itemId) = 0;
    // The running loop saved as a sound clip (asks where).
    virtual void SaveDeckLoop(int deck) = 0;

protected:
    ~ShellCues() = default;
};

// The tutorial and the MIDI scratch mode, as pitch reaches them.
class ShellPitchHooks {
public:
    virtual int TutorialStep() const = 0;
    virtual void TutorialEvent(int step) = 0;
    // The MIDI scratch mode of a deck: on, a jog touch begins a scratch.
    virtual bool MidiScratchMode(int deck) const = 0;
    virtual void TurnOnMidiScratchMode(int deck) = 0;
    virtual void BeginMidiScratch(int deck) = 0;
    virtual void EndMidiScratchMode(int deck) = 0;

protected:
    ~ShellPitchHooks() = default;
};

// The library and sample lists as they show now (docked or floating).
class ShellLists {
public:
    virtual VSoundClipGUI& SoundClipsInUse() = 0;
    virtual void ShowFeedToColumn(bool on) = 0;
    virtual void RefreshAudioLibrary() = 0;
    // The selected rows' items of the visible panel, in row order.
    virtual std::vector<LPlayItem*> GetSelectedLibraryItems() = 0;

protected:
    ~ShellLists() = default;
};

// Autoplay's rules over the window, made on first use.
class ShellAutoplay {
public:
    virtual std::unique_ptr<MainAutoplayParts> MakeAutoplayParts() = 0;
    // The "FeedTo" setting, read before the rules are made.
    virtual bool AutoplayFeedToOn() const = 0;

protected:
    ~ShellAutoplay() = default;
};

// What the mixer asks of the window beyond the decks: the crossfader's step,
// the stop and the restart of playback around the pan editor, and the
// tutorial's step for two playing decks faded to one side.
class ShellMixing {
public:
    // The pan editor's question before it stops playback.
    static constexpr const char* kStopPlaybackTitle = "Stop playback";
    static constexpr const char* kStopPlaybackText =
        "The playback needs to be stopped to allow preview of the Pan Effect. Would you like to stop playback?";

    // How far one crossfader step moves, in percent.
    virtual int GetCrossfadeShift() const = 0;
    virtual void EvStopAudioPlayback() = 0;
    virtual void CmPlayDeck(int deck) = 0;
    virtual void SetAutoPlay(bool on) = 0;
    virtual void TellTutorial(int step) = 0;

protected:
    ~ShellMixing() = default;
};

// The tab bar (tags: MainTabs).
class ShellTabs {
public:
    virtual void ShowTab(int tag) = 0;
    virtual void RebuildTabs() = 0;
    virtual LTabBar& GetTabBar() = 0;
    // The tab bar's selection was changed: the panels follow it.
    virtual void EvTabChanged() = 0;

protected:
    ~ShellTabs() = default;
};

// The deck effects' panels and the chain files as the window keeps them.
class ShellEffects {
public:
    // The docked tab, and the panel in use (the floating one while it shows).
    virtual VMultiEffectGUI& GetDeckEffectsPanel() = 0;
    virtual VMultiEffectGUI& GetDeckEffectsInUse() = 0;
    virtual bool SaveEffectChain(const char* path) const = 0;
    virtual bool LoadEffectChainArgument(const char* path) = 0;
    // The chain kept between runs (the deck's or the master's) or its
    // recovery copy.
    virtual std::string StoredChainPath(bool master, bool recovery) const = 0;
    // The window has been torn down: no alert can show any more.
    virtual bool IsDestroyed() const = 0;

protected:
    ~ShellEffects() = default;
};

// What the pads and the sample list reach beyond the console: the list, the
// companion editor, the decks' volumes and loads, and the tempo queue.
class ShellSampling {
public:
    virtual MainSampleList& GetSampleList() = 0;
    virtual MainAudioEditor& GetAudioEditor() = 0;
    virtual int DeckVolumeDb(int deck) const = 0;
    virtual int GetLastLoadedDeck() const = 0;
    // The clips' tempos no longer wanted (one slot a pad, -1 an empty one).
    virtual void ForgetClipTempos(const int* ids) = 0;

protected:
    ~ShellSampling() = default;
};

// What the sample list asks of the window beyond its panels: a new clip's
// tempo, and whether the window is still there for a late save.
class ShellClipTempos {
public:
    // Queues the clip's file for its tempo: true when it is known at once
    // (bpm, offset and sampleRate filled in), else the progress column runs.
    virtual bool MeasureClipTempo(const char* path, double& bpm, int& offset, int& sampleRate) = 0;
    virtual bool IsDestroyed() const = 0;

protected:
    ~ShellClipTempos() = default;
};

// What the companion editor changes in the library: the selected track, its
// row's cells, the decks that held it and the library's save.
class ShellLibraryEdits {
public:
    // The library list the commands act on; null before there is one.
    virtual MainLibraryView* LibraryView() const = 0;
    virtual LPlayItem* FindLibraryItem(int id) const = 0;
    virtual void SetLibraryCell(int id, int column, const char* text) = 0;
    // The deck emptied before its track is edited, and loaded again after.
    virtual void ClearDeckForEdit(int deck) = 0;
    virtual void CmLoadAudioPlaylistTrackToDeck(int deck, int id) = 0;
    virtual void LibraryChanged() = 0;

protected:
    ~ShellLibraryEdits() = default;
};

// The tempo queue as the companion editor uses it, and autoplay's pause
// around an edit.
class ShellEditorTempos {
public:
    virtual VBPMManager& GetBPMQueue() = 0;
    // An edited track measured again (before the library's tracks when a
    // deck held it); the progress column runs.
    virtual void RequeueEditedTrack(const char* path, bool deckPriority) = 0;
    // The tempo dialog: false when cancelled.
    virtual bool RunBPMEditDialog(LWindow* parent, const char* path, double& bpm, int& offset) = 0;
    virtual int AutoplayMode() = 0;

protected:
    ~ShellEditorTempos() = default;
};
