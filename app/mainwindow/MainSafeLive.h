#pragma once
// Safe Live Mode over the window: the flag in its command state, the console,
// the strip, the deck panels and the sample panel.

#include "MainShellPorts.h"
#include "SafeLiveMode.h"

class MainSafeLive final : public SafeLiveState, public SafeLiveConsole, public SafeLiveShow {
public:
    MainSafeLive(ShellDecks& decks, ShellLists& lists, MainCommandState& state)
        : m_decks(decks), m_lists(lists), m_state(state), m_mode(*this, *this, *this)
    {
    }
    MainSafeLive(const MainSafeLive&) = delete;
    MainSafeLive& operator=(const MainSafeLive&) = delete;

    SafeLiveMode& Mode() { return m_mode; }

    bool IsOn() const override;
    void SetOn(bool on) override;

    bool IsAnyDeckPlaying() const override;
    bool IsOutputRunning() const override;
    bool IsDeckPlaying(int deck) const override;
    bool IsDeckFadedOut(int deck) const override;
    bool IsDeckHeard(int deck) const override;

    void ShowMode(bool on) override;
    void CopyToPanels(bool on) override;
    void ShowRefusal() override;

private:
    ShellDecks& m_decks;
    ShellLists& m_lists;
    MainCommandState& m_state;
    SafeLiveMode m_mode;
};
