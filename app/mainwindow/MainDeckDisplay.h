#pragma once
// The deck display over the window: the console strip and the deck panels
// the shell lends, its menus, and the first-run tutorial.

#include "DeckDisplay.h"

class MainTutorial;
class ShellDecks;
class ShellMenus;

class MainDeckDisplay final : public DisplayStrip, public DisplayWindow {
public:
    MainDeckDisplay(ShellDecks& decks, ShellMenus& menus, MainTutorial& tutorial)
        : m_decks(decks), m_menus(menus), m_tutorial(tutorial), m_display(*this, *this)
    {
    }
    MainDeckDisplay(const MainDeckDisplay&) = delete;
    MainDeckDisplay& operator=(const MainDeckDisplay&) = delete;

    DeckDisplay& Display() { return m_display; }

    void UpdateSyncTiming(unsigned long position, int milliseconds) override;
    void ResetSyncDisplay(int deck) override;
    void EnableDeckTiming(int deck, bool on) override;
    void ShowDeckFailed(int deck) override;
    void ShowSafeModeRefused() override;
    void ShowAutoplayRefused() override;

    void RefreshControls() override;
    void ShowDeckTime(int deck, int milliseconds) override;
    void TutorialReached(int step) override;

private:
    ShellDecks& m_decks;
    ShellMenus& m_menus;
    MainTutorial& m_tutorial;
    DeckDisplay m_display;
};
