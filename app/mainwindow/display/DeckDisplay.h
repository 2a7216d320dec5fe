#pragma once
// What the panels, the console strip and the engine ask the window to show
// about the decks: the sync display's timing and resets, a deck's play time,
// a deck that failed, the strip's tips for refusals, the menus' states, and
// the tutorial's steps. It owns the panel messages for them and which deck
// each one is for.

class CommandTable;

// The console strip: its sync display and its tips.
class DisplayStrip {
public:
    virtual ~DisplayStrip() = default;
    // position as the sender gives it (the deck the time is of).
    virtual void UpdateSyncTiming(unsigned long position, int milliseconds) = 0;
    virtual void ResetSyncDisplay(int deck) = 0;
    virtual void EnableDeckTiming(int deck, bool on) = 0;
    virtual void ShowDeckFailed(int deck) = 0;
    virtual void ShowSafeModeRefused() = 0;
    // The tip at Auto Play, only while its button is held down.
    virtual void ShowAutoplayRefused() = 0;
};

// The rest of the window.
class DisplayWindow {
public:
    virtual ~DisplayWindow() = default;
    // The menus' enabled states and check marks.
    virtual void RefreshControls() = 0;
    virtual void ShowDeckTime(int deck, int milliseconds) = 0;
    virtual void TutorialReached(int step) = 0;
};

class DeckDisplay {
public:
    static constexpr const char* kOwner = "DeckDisplay";

    DeckDisplay(DisplayStrip& strip, DisplayWindow& window) : m_strip(strip), m_window(window) { }

    // The panel messages; false when the table refused one.
    bool Register(CommandTable& table);

    // A message's a and b as sent: a the deck (0 or 1) where it names one.
    void Deliver(int message, long a, long b);

private:
    DisplayStrip& m_strip;
    DisplayWindow& m_window;
};
