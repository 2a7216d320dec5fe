#pragma once
// Autoplay's commands: switching it on and off, skipping the playing track,
// shuffle, a library row's "Feed To" deck (the selected rows' from the menu,
// one row's from its cell, the setting's change), the strip's tip while its
// Auto Play button is down, the window's own requests, and the tick of its
// timer; over small ports onto the autoplay rules (MainAutoplay, made on
// first use over the window's decks and library) and the window around them.
// Main thread only.

#include <vector>

class CommandTable;

// The autoplay rules (MainAutoplay).
class AutoplayRules {
public:
    virtual ~AutoplayRules() = default;
    // On when off, off when on (refused in Safe Live Mode, with its tip).
    virtual void SwitchOnOrOff() = 0;
    virtual void SetOn(bool on) = 0;
    // The playing deck hands over to the other; loadNext: the next track
    // goes into the deck it leaves.
    virtual void SkipPlayingDeck(bool loadNext) = 0;
    // A user's load (onto the playing deck the playing role is handed over
    // first); false when autoplay does not take it.
    virtual bool UserLoad(int deck, int id) = 0;
    // Library rows were removed: new orders, emptied decks refilled.
    virtual void RepairAfterDelete() = 0;
    // New shuffled orders of the library.
    virtual void NewShuffleOrders() = 0;
    // Library items ids' "Feed To" deck (0 A, 1 B, else none).
    virtual void SetFeedTo(const std::vector<int>& ids, int deck) = 0;
    // One row's cell changed: the item id and its deck.
    virtual void FeedToChanged(int id, int deck) = 0;
    // The setting "FeedTo", as the rules read it, and its change.
    virtual bool FeedToOn() const = 0;
    virtual void FeedToSettingChanged() = 0;
    // Autoplay runs or the window still shows it running.
    virtual bool Running() const = 0;
    virtual void Tick() = 0;
};

// The window around autoplay.
class AutoplayWindow {
public:
    virtual ~AutoplayWindow() = default;
    // The command state's mode, then the menus' marks and the controls,
    // after the rules acted.
    virtual void FollowMode() = 0;
    // Shuffle's menu mark and the strip's button.
    virtual void ShowShuffle(bool on) = 0;
    // The library lists' "Feed To" column (docked and floating).
    virtual void ShowFeedToColumn(bool on) = 0;
    virtual void RefreshLibrary() = 0;
    // The library items of the library list's selected rows.
    virtual std::vector<int> SelectedItems() const = 0;
    // The strip's tip that manual mixing waits for autoplay to end, while
    // its Auto Play button is down.
    virtual void ShowManualMixingTip() = 0;
};

class DeckAutoplay {
public:
    static constexpr const char* kOwner = "autoplay";
    // The deck of a row with no "Feed To" deck.
    static constexpr int kNoDeck = 9;
    static constexpr const char* kManualMixingTip = "Disable Autoplay to enable manual mixing.";

    DeckAutoplay(AutoplayRules& rules, AutoplayWindow& window) : m_rules(rules), m_window(window) { }

    // Off at start; not kept between runs.
    bool ShuffleOn() const { return m_shuffle; }

    // Each of these leaves the window showing the mode the rules are in.
    void AutoPlay();
    void SetOn(bool on);
    void SkipPlayingTrack(bool loadNext = true);
    bool UserLoad(int deck, int id);
    void RepairAfterDelete();
    void ToggleShuffle();
    // The selected rows' "Feed To" deck: 0 A, 1 B, kNoDeck none.
    void FeedSelectedRowsTo(int deck);
    void FeedToCellChanged(long id, long deck);
    // After the preferences were applied: the column shown or hidden, the
    // rules' orders and positions for one order or two.
    void FeedToSettingChanged();
    // Also how the window refuses a loaded track's BPM edit during autoplay.
    void ShowTip();
    // Timer 5.
    void Tick();

    // Auto Play, Skip Playing Track, shuffle, the three "Feed To" items, the
    // tip, and the library list's "Feed To" cell message. False when the
    // table refused one.
    bool Register(CommandTable& table);

private:
    AutoplayRules& m_rules;
    AutoplayWindow& m_window;
    bool m_shuffle = false;
};
