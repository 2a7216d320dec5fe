#pragma once
// Safe Live Mode: while it is on, what could stop or silence the music the
// audience hears is refused with a tip. Its switch, the panels that carry the
// flag, the refusals the window's commands ask of it, and its command row.

class CommandTable;

// Where the window keeps the mode, which its other parts read.
class SafeLiveState {
public:
    virtual ~SafeLiveState() = default;
    virtual bool IsOn() const = 0;
    virtual void SetOn(bool on) = 0;
};

// The console as the refusals read it.
class SafeLiveConsole {
public:
    virtual ~SafeLiveConsole() = default;
    virtual bool IsAnyDeckPlaying() const = 0;
    virtual bool IsOutputRunning() const = 0;
    virtual bool IsDeckPlaying(int deck) const = 0;
    // The crossfader shuts the deck out: nobody hears it.
    virtual bool IsDeckFadedOut(int deck) const = 0;
    // The console strip judges an action on the deck unsafe: it is heard.
    virtual bool IsDeckHeard(int deck) const = 0;
};

// What shows the mode and its refusals.
class SafeLiveShow {
public:
    virtual ~SafeLiveShow() = default;
    // The menu's check mark and the console strip's button.
    virtual void ShowMode(bool on) = 0;
    // The deck panels, their waveforms and the sample panel in use.
    virtual void CopyToPanels(bool on) = 0;
    // The console strip's tip saying why an action was refused.
    virtual void ShowRefusal() = 0;
};

class SafeLiveMode {
public:
    static constexpr const char* kOwner = "safe live mode";

    SafeLiveMode(SafeLiveState& state, SafeLiveConsole& console, SafeLiveShow& show)
        : m_state(state), m_console(console), m_show(show)
    {
    }

    bool IsOn() const { return m_state.IsOn(); }
    void Toggle();
    // The flag again into the panels, as after a panel was shown.
    void CopyToPanels();
    // True (the tip shown) when the mode is on and a deck plays, or the
    // output runs.
    bool RefusesWhilePlaying();
    bool RefusesWhileOutput();
    // Starting or stopping a deck the crossfader lets through while either
    // deck plays.
    bool RefusesStartOrStop(int deck);
    // An action on a deck that is heard.
    bool RefusesUnsafeDeck(int deck);

    // Toggle Safe Live Mode. False when the table refused it.
    bool Register(CommandTable& table);

private:
    bool Refuses(bool busy);

    SafeLiveState& m_state;
    SafeLiveConsole& m_console;
    SafeLiveShow& m_show;
};
