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
class LWindow;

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

// Everything the shell lends, for the composition to hand out.
class MainShell : public ShellDecks, public ShellGuards, public ShellMenus, public ShellStatus, public ShellTimers {
public:
    virtual MainCommandState& State() = 0;

protected:
    ~MainShell() = default;
};
