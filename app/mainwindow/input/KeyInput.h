#pragma once
// Keys' share of the window: whether shortcuts run at all (off while a
// library cell or its search field is edited, as the library's message says),
// and which of the window's floating windows answers the key being handled.

struct MainCommandState;
class CommandTable;

// The menus and buttons brought up to date with the shortcuts' state.
class KeyInputControls {
public:
    virtual void EnableControls() = 0;

protected:
    ~KeyInputControls() = default;
};

class KeyInput {
public:
    static constexpr const char* kOwner = "key input";
    // The main window answers keys unless a floating window is in front.
    static constexpr int kMainWindow = 0;

    KeyInput(MainCommandState& state, KeyInputControls& controls) : m_state(state), m_controls(controls) { }

    bool ShortcutsEnabled() const;
    void SetShortcutsEnabled(bool on);

    // The window kind (the key input's own numbering) answering keys.
    int Front() const { return m_front; }
    // Runs with the window of kind in front, then the one before again.
    template <typename F>
    bool InFront(int kind, F&& run)
    {
        const int before = m_front;
        m_front = kind;
        const bool handled = run();
        m_front = before;
        return handled;
    }

    // The library's edit-state message. False when the table refused it.
    bool Register(CommandTable& table);

private:
    MainCommandState& m_state;
    KeyInputControls& m_controls;
    int m_front = kMainWindow;
};
