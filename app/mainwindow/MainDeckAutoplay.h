#pragma once
// Autoplay's commands over the window: the rules (MainAutoplay, made on first
// use over the console, the deck panels and the audio library), the command
// state, the menus, the console strip and the library list's selection.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "DeckAutoplay.h"
#include "MainShellPorts.h"

class MainAutoplay;
class MainAutoplayDecks;

class MainDeckAutoplay final : public AutoplayRules, public AutoplayWindow {
public:
    MainDeckAutoplay(ShellDecks& decks, ShellMenus& menus, ShellLists& lists, ShellAutoplay& window,
                     MainCommandState& state);
    MainDeckAutoplay(const MainDeckAutoplay&) = delete;
    MainDeckAutoplay& operator=(const MainDeckAutoplay&) = delete;

    ~MainDeckAutoplay() override;

    DeckAutoplay& Autoplay() { return m_autoplay; }
    MainAutoplay& Rules();
    // The decks the rules drive (null: the console's own, loading through
    // the window) and the clock of their fades (empty: monotonic).
    void SetDecks(MainAutoplayDecks* decks);
    void SetClock(std::function<int64_t()> clock);

    void SwitchOnOrOff() override;
    void SetOn(bool on) override;
    void SkipPlayingDeck(bool loadNext) override;
    bool UserLoad(int deck, int id) override;
    void RepairAfterDelete() override;
    void NewShuffleOrders() override;
    void SetFeedTo(const std::vector<int>& ids, int deck) override;
    void FeedToChanged(int id, int deck) override;
    bool FeedToOn() const override;
    void FeedToSettingChanged() override;
    bool Running() const override;
    void Tick() override;

    void FollowMode() override;
    void ShowShuffle(bool on) override;
    void ShowFeedToColumn(bool on) override;
    void RefreshLibrary() override;
    std::vector<int> SelectedItems() const override;
    void ShowManualMixingTip() override;

private:
    ShellDecks& m_decks;
    ShellMenus& m_menus;
    ShellLists& m_lists;
    ShellAutoplay& m_window;
    MainCommandState& m_state;
    DeckAutoplay m_autoplay;
    // Made on first use, also by a question that only reads them.
    mutable std::unique_ptr<MainAutoplayParts> m_parts; // MainAutoplayParts.h
    MainAutoplay& Made() const;
};
