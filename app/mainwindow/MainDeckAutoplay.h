#pragma once
// Autoplay's commands over the window: the rules the window keeps
// (MainAutoplay, made on first use), the command state, the menus, the
// console strip and the library list's selection.

#include <vector>

#include "DeckAutoplay.h"

class MainDialog;

class MainDeckAutoplay final : public AutoplayRules, public AutoplayWindow {
public:
    explicit MainDeckAutoplay(MainDialog& main) : m_main(main), m_autoplay(*this, *this) { }
    MainDeckAutoplay(const MainDeckAutoplay&) = delete;
    MainDeckAutoplay& operator=(const MainDeckAutoplay&) = delete;

    DeckAutoplay& Autoplay() { return m_autoplay; }

    void SwitchOnOrOff() override;
    void SkipPlayingTrack() override;
    void NewShuffleOrders() override;
    void SetFeedTo(const std::vector<int>& ids, int deck) override;
    void FeedToChanged(int id, int deck) override;
    bool Running() const override;
    void Tick() override;

    bool ShuffleOn() const override;
    void SetShuffle(bool on) override;
    void ShowShuffle(bool on) override;
    std::vector<int> SelectedItems() const override;
    void ShowManualMixingTip() override;

private:
    MainDialog& m_main;
    DeckAutoplay m_autoplay;
};
